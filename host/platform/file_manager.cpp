/*
 * Brings a file to the user's file manager: the D-Bus request comes first, and the folder opened
 * through a checked opener is the fallback.
 */
#include "platform/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

OpenerRun runDesktopOpenerFor(const QString& handlerType, const QString& opener, const QStringList& arguments,
                              std::chrono::milliseconds settle) {
    // Only a definite no skips the opener; an empty optional still tries it.
    const std::optional<bool> handler = desktopHandlerRegistered(handlerType);
    if (handler && !*handler) return {false, QtFuture::makeReadyFuture(false)};
    return runDesktopOpener(opener, arguments, settle);
}

OpenerRun showInFileManager(const QString& path, std::chrono::milliseconds settle) {
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{uri} << QString();
        // Waits up to 5 seconds regardless of `settle`, which bounds only the fallback. An error
        // reply or a time-out is no ReplyMessage and falls through to the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) return {true, QtFuture::makeReadyFuture(true)};
    }
    // The fallback cannot select the file: for /tmp/a/b.pdf it opens /tmp/a.
    const QString folder = QFileInfo(path).absolutePath();
    return runDesktopOpenerFor(QStringLiteral("inode/directory"), QStringLiteral("xdg-open"),
                               {QUrl::fromLocalFile(folder).toString()}, settle);
}
