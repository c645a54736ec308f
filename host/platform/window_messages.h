#pragma once

#include <QByteArray>
#include <QEvent>
#include <QtGlobal>

// Events that stand in for the main window's messages; the window offers every one to its
// services in a fixed order.
namespace window_message {

// A private message: its offset above the first application message number.
constexpr QEvent::Type appMessage(int offset) { return static_cast<QEvent::Type>(QEvent::User + offset); }

constexpr QEvent::Type kRecognitionProgressMessage = appMessage(0x29);
constexpr QEvent::Type kRecognitionDoneMessage = appMessage(0x2A);
constexpr QEvent::Type kShareFilePreparedMessage = appMessage(0x2B);
constexpr QEvent::Type kAudioProcessingDoneMessage = appMessage(0x34);
constexpr QEvent::Type kAudioPlayerEventMessage = appMessage(0x35);

// A tagged block of bytes that another process sent to the window; answered by `result`.
QEvent::Type copyDataType();
// Restore the window and bring it to the foreground (asked for by a later start).
QEvent::Type restoreType();
// A recording device's notice that it stopped by itself; lParam names the device.
QEvent::Type mciNotifyType();

}  // namespace window_message

// A private message posted to the window, with the two values it carries.
class AppMessageEvent : public QEvent {
public:
    AppMessageEvent(QEvent::Type type, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(type), wParam(wParam), lParam(lParam) {}
    const quintptr wParam;
    const qintptr lParam;
};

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
