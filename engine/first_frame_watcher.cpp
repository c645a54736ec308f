/*
 * Waits for a widget's first paint through an event filter, then queues a single call of the
 * callback and deletes itself.
 */
#include "first_frame_watcher.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

void FirstFrameWatcher::watch(QWidget* view, std::function<void()> ready) {
    // The view becomes the parent, so it deletes a watcher that never saw a paint.
    new FirstFrameWatcher(view, std::move(ready));
}

FirstFrameWatcher::FirstFrameWatcher(QWidget* view, std::function<void()> ready)
    : QObject(view), ready_(std::move(ready)) {
    view->installEventFilter(this);
}

bool FirstFrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!fired_ && event->type() == QEvent::Paint) {
        fired_ = true;
        watched->removeEventFilter(this);
        // Queued, so the frame is complete (children included) when `ready` runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ready_) ready_();
                deleteLater();
            },
            Qt::QueuedConnection);
    }
    // False lets the view handle the event itself, the paint included.
    return false;
}
