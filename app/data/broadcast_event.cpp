/*
 * Checks for listeners when posting but signals them later, so one connecting in between still
 * gets a queued event.
 */
#include "data/broadcast_event.h"

#include <QMetaObject>

void BroadcastEvent::post() {
    if (receivers(SIGNAL(fired())) == 0) return;
    QMetaObject::invokeMethod(
        this, [this] { emit fired(); }, Qt::QueuedConnection);
}

void BroadcastTextEvent::post(const QString& text) {
    if (receivers(SIGNAL(fired(QString))) == 0) return;
    // Copies the text, as the caller's string may be gone by delivery.
    QMetaObject::invokeMethod(
        this, [this, text] { emit fired(text); }, Qt::QueuedConnection);
}
