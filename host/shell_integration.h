#pragma once

#include "core/method_channel.h"

#include <QEvent>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BinaryMessenger;
class NativeWindow;

// The host's end of "skribbets/windows_integration": keeps the document and pack paths that
// later starts hand over until the application takes them, and answers the share request.
// While it exists the main window is marked ready for hand-offs.
class ShellIntegration {
public:
    static constexpr qsizetype kOpenFileQueueLimit = 32;

    ShellIntegration(BinaryMessenger* messenger, NativeWindow* window);
    ~ShellIntegration();
    ShellIntegration(const ShellIntegration&) = delete;
    ShellIntegration& operator=(const ShellIntegration&) = delete;

    // True when the message was this object's (an accepted hand-off).
    bool handleWindowMessage(QEvent* message);

    // The path of a hand-off payload (UTF-16, little-endian, NUL-terminated) when it passes
    // every check but the queue's room: 2 to 65,536 bytes, an even count, NUL at the end and
    // nowhere else, valid UTF-16 and a card extension.
    static std::optional<QString> acceptedPath(const QByteArray& payload);

private:
    void handleMethodCall(const MethodCall& call, const MethodResult& result);

    NativeWindow* window_;
    std::unique_ptr<MethodChannel> channel_;
    QStringList openFiles_;
};
