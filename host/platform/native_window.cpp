#include "platform/native_window.h"

#include "platform/window_messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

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
    return onWindowCreated();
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

void NativeWindow::showNativeWindow() { showNormal(); }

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
    if (type == QEvent::WindowActivate && content_) content_->setFocus();
    return QWidget::event(message);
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
