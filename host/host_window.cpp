#include "host_window.h"

#include "native_services.h"
#include "page_reader_service.h"
#include "platform/window_background.h"
#include "platform/window_messages.h"
#include "shell_integration.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// Calls `painted` once, after the window's first expose on screen (Qt paints it while handling it).
class FirstExposeWatch : public QObject {
public:
    FirstExposeWatch(QWindow* window, std::function<void()> painted)
        : QObject(window), window_(window), painted_(std::move(painted)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, window_, painted_);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> painted_;
};

}  // namespace

HostWindow::HostWindow(EngineProject project) : project_(std::move(project)) {
    // Set before the window is made: fitting it onto a screen never shrinks it below this, unless
    // the screen itself has less room.
    setPreferredMinimumSize(kMinimumSize);
}

HostWindow::~HostWindow() { releaseServices(); }

bool HostWindow::onWindowCreated() {
    if (!NativeWindow::onWindowCreated()) return false;
    releaseServices();
    engine_ = std::make_unique<Engine>(project_);
    if (!engine_->start(this) || !engine_->view()) {
        engine_.reset();
        return false;
    }
    shellIntegration_ = std::make_unique<ShellIntegration>(engine_->messenger(), this);
    nativeServices_ = std::make_unique<NativeServices>(engine_->messenger(), this);
    pageReader_ = std::make_unique<PageReaderService>(engine_->messenger(), this);
    setContentWindow(engine_->view());
    // Hidden until the application has drawn its first frame.
    if (engine_->firstFrameReported()) showFirstFrame();
    else connect(engine_.get(), &Engine::firstFrameReady, this, &HostWindow::showFirstFrame);
    engine_->forceRedraw();
    return true;
}

void HostWindow::showFirstFrame() {
    // The display shows this frame from the moment the window maps, until Qt's own first paint
    // (which comes a visible moment later) covers it.
    // A first pass delivers the size the hidden window's pages have not seen yet; the layouts it
    // asks for are settled before the frame is taken, so the frame is the one Qt then paints.
    grab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage frame = grab().toImage();
    const bool framed = window_background::setFrame(this, frame);
    const QRgb colour = frame.isNull() ? QRgb() : frame.pixel(0, 0);
    if (!firstFramePainted_ || framed)
        new FirstExposeWatch(windowHandle(), [this, framed, colour] {
            if (framed) window_background::setColour(this, colour);
            firstFramePainted();
        });
    showNativeWindow();
}

void HostWindow::afterFirstFrame(std::function<void()> work) {
    if (firstFramePainted_) QTimer::singleShot(0, this, std::move(work));
    else afterFirstFrame_.push_back(std::move(work));
}

void HostWindow::firstFramePainted() {
    if (firstFramePainted_) return;
    firstFramePainted_ = true;
    for (std::function<void()>& work : std::exchange(afterFirstFrame_, {})) work();
}

void HostWindow::onWindowDestroying() { releaseServices(); }

void HostWindow::releaseServices() {
    // The services go before the engine: they may still answer the application's calls.
    shellIntegration_.reset();
    nativeServices_.reset();
    pageReader_.reset();
    engine_.reset();
}

bool HostWindow::processMessage(QEvent* message) {
    if (shellIntegration_ && shellIntegration_->handleWindowMessage(message)) {
        if (message->type() == window_message::copyDataType()) static_cast<CopyDataEvent*>(message)->result = 1;
        return true;
    }
    if (nativeServices_ && nativeServices_->handleWindowMessage(message)) return true;
    if (pageReader_ && pageReader_->handleWindowMessage(message)) return true;
    return NativeWindow::processMessage(message);
}
