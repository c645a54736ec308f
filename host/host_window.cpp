#include "host_window.h"

#include "platform/window_messages.h"
#include "shell_integration.h"

HostWindow::HostWindow(EngineProject project) : project_(std::move(project)) {}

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
    setContentWindow(engine_->view());
    // Hidden until the application has drawn its first frame.
    if (engine_->firstFrameReported())
        showNativeWindow();
    else
        connect(engine_.get(), &Engine::firstFrameReady, this, &HostWindow::showNativeWindow);
    engine_->forceRedraw();
    return true;
}

void HostWindow::onWindowDestroying() { releaseServices(); }

void HostWindow::releaseServices() {
    // The services go before the engine: they may still answer the application's calls.
    shellIntegration_.reset();
    engine_.reset();
}

bool HostWindow::processMessage(QEvent* message) {
    if (shellIntegration_ && shellIntegration_->handleWindowMessage(message)) {
        if (message->type() == window_message::copyDataType()) static_cast<CopyDataEvent*>(message)->result = 1;
        return true;
    }
    return NativeWindow::processMessage(message);
}
