#pragma once

#include <QByteArray>
#include <QEvent>
#include <QtGlobal>

// Events that stand in for the main window's messages; the window offers every one to its
// services in a fixed order.
namespace window_message {

// A tagged block of bytes that another process sent to the window; answered by `result`.
QEvent::Type copyDataType();
// Restore the window and bring it to the foreground (asked for by a later start).
QEvent::Type restoreType();

}  // namespace window_message

class CopyDataEvent : public QEvent {
public:
    CopyDataEvent(quint32 tag, QByteArray data)
        : QEvent(window_message::copyDataType()), tag(tag), data(std::move(data)) {}
    const quint32 tag;
    const QByteArray data;
    qint64 result = 0;
};

class RestoreWindowEvent : public QEvent {
public:
    RestoreWindowEvent() : QEvent(window_message::restoreType()) {}
    qint64 result = 0;
};
