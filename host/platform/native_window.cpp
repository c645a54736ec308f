#include "platform/native_window.h"

#include "platform/window_messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

// The screen holding a point, else the one nearest to it.
QScreen* screenNearest(QPoint point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qint64 dx = std::max({qint64(g.left()) - point.x(), qint64(0), qint64(point.x()) - g.right()});
        const qint64 dy = std::max({qint64(g.top()) - point.y(), qint64(0), qint64(point.y()) - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

// One side of the frame: its length, then its start, kept inside [lo, lo + room) where it fits.
std::pair<int, int> fitSpan(int start, int length, int lo, int room, int minimum) {
    const int fitted = std::max(std::min(length, room), minimum);
    const int at = fitted >= room ? lo : std::clamp(start, lo, lo + room - fitted);
    return {at, fitted};
}

}  // namespace

NativeWindow::NativeWindow() {
    handoff_.setHandler([this](const HandoffServer::Message& message) { return deliver(message); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

NativeWindow::~NativeWindow() { destroyNativeWindow(); }

bool NativeWindow::createNativeWindow(const QString& title, QPoint origin, QSize size) {
    destroyNativeWindow();
    setWindowTitle(title);
    move(origin);
    resize(size);
    winId();  // the platform window exists from here on, still hidden
    created_ = true;
    // Before the application draws its first frame, so that frame already has the window's size.
    const QMargins margins = windowHandle()->frameMargins();
    fitIntoScreen(QRect(origin, size.grownBy(margins)), margins);
    return onWindowCreated();
}

QRect NativeWindow::fitFrame(const QRect& frame, const QRect& available, QSize minimumFrame) {
    if (available.isEmpty() || available.contains(frame)) return frame;
    const auto [x, width] = fitSpan(frame.x(), frame.width(), available.x(), available.width(), minimumFrame.width());
    const auto [y, height] =
        fitSpan(frame.y(), frame.height(), available.y(), available.height(), minimumFrame.height());
    return QRect(x, y, width, height);
}

void NativeWindow::fitIntoScreen(const QRect& wanted, const QMargins& margins) {
    // Until the desktop has framed the window, the frame is taken to be the client area alone.
    frameFitPending_ = margins.isNull();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect available = screenNearest(wanted.topLeft())->availableGeometry();
    fitMinimum(available, margins);
    const QRect fitted = fitFrame(wanted, available, minimumSize() + extra);
    if (fitted == wanted) return;
    setGeometry(QRect(fitted.topLeft() + QPoint(margins.left(), margins.top()), fitted.size() - extra));
}

void NativeWindow::setPreferredMinimumSize(QSize size) {
    preferredMinimum_ = size;
    if (const QScreen* shown = screen())
        fitMinimum(shown->availableGeometry(), windowHandle() ? windowHandle()->frameMargins() : QMargins());
}

void NativeWindow::fitMinimum(const QRect& available, const QMargins& margins) {
    // A minimum taller or wider than the screen would keep part of the window off it for good.
    if (!preferredMinimum_.isValid() || available.isEmpty()) return;
    const QSize minimum = preferredMinimum_.boundedTo(available.size().shrunkBy(margins)).expandedTo(QSize(0, 0));
    if (minimum != minimumSize()) setMinimumSize(minimum);
}

void NativeWindow::fitShownFrame() {
    if (!isVisible() || !windowHandle()) return;
    fitIntoScreen(frameGeometry(), windowHandle()->frameMargins());
}

void NativeWindow::destroyNativeWindow() {
    if (!created_) return;
    created_ = false;
    onWindowDestroying();
    setIntegrationReady(false);
    hide();
}

void NativeWindow::setContentWindow(QWidget* content) {
    if (content_ && content_ != content) layout()->removeWidget(content_);
    content_ = content;
    if (!content) return;
    layout()->addWidget(content);
    content->show();
    content->setFocus();
}

void NativeWindow::showNativeWindow() {
    showNormal();
    fitShownFrame();
    // A desktop frames the window a moment after it is mapped, and not every one moves or resizes it
    // then (an X window manager that keeps the client where it asked to be): look for the frame
    // every 50 ms for two seconds, and fit the window once it is known. Without a window manager
    // there is no frame, and the look ends.
    framePolls_ = 40;
    pollForFrame();
}

void NativeWindow::pollForFrame() {
    if (!frameFitPending_ || framePolls_-- <= 0) return;
    QTimer::singleShot(50, this, [this] {
        if (frameFitPending_ && isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull())
            fitShownFrame();
        pollForFrame();
    });
}

bool NativeWindow::setIntegrationReady(bool ready) {
    if (!ready) {
        handoff_.close();
        return true;
    }
    if (handoff_.isListening()) return true;
    return !handoffSocketPath_.isEmpty() && handoff_.listen(handoffSocketPath_);
}

qint64 NativeWindow::deliver(const HandoffServer::Message& message) {
    // Handled at once on the main thread, as a message sent to the window would be.
    if (message.kind == handoff::Kind::Restore) {
        RestoreWindowEvent event;
        QCoreApplication::sendEvent(this, &event);
        return event.result;
    }
    CopyDataEvent event(message.tag, message.data);
    QCoreApplication::sendEvent(this, &event);
    return event.result;
}

bool NativeWindow::event(QEvent* event) { return processMessage(event); }

bool NativeWindow::processMessage(QEvent* message) {
    const QEvent::Type type = message->type();
    if (type == window_message::copyDataType()) return true;  // nobody took it: answered 0
    if (type == window_message::restoreType()) {
        restoreAndForeground();
        static_cast<RestoreWindowEvent*>(message)->result = 1;
        return true;
    }
    // Coming to the front, the window hands the focus to its content, as a window hands it to its
    // child; a control inside the content that had it keeps it, or every return from a file dialog
    // would leave the focus at the start of the page.
    if (type == QEvent::WindowActivate && content_) {
        const QWidget* focused = focusWidget();
        if (!focused || (focused != content_ && !content_->isAncestorOf(focused))) content_->setFocus();
    }
    // On another screen the minimum follows that screen's room.
    if (type == QEvent::ScreenChangeInternal && screen())
        fitMinimum(screen()->availableGeometry(), windowHandle() ? windowHandle()->frameMargins() : QMargins());
    const bool handled = QWidget::event(message);
    // The first move or resize on screen that comes with a frame: the frame is known now.
    if (frameFitPending_ && (type == QEvent::Move || type == QEvent::Resize) && windowHandle() &&
        !windowHandle()->frameMargins().isNull())
        fitShownFrame();
    return handled;
}

void NativeWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    destroyNativeWindow();
    if (quitWhenClosed_) QCoreApplication::quit();
}

void NativeWindow::restoreAndForeground() {
    // Un-minimise without undoing a maximised state, then raise it.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}
