/*
 * Shows a file to the user in two stages. It first asks the file manager on the session bus to
 * select the file; if no proper reply comes, it opens the parent folder through xdg-open. Failures
 * found before the opener is handed over are thrown, while a later one travels in the returned
 * future, so a caller has to handle both.
 */
#include "data/transfer/file_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace {

bool showItemInFileManager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // An error reply and the end of the 5000 ms wait both give false, which sends the caller on to
    // xdg-open.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// The opener's failure, as told when it ends with one.
[[noreturn]] void noFileManager() { throw std::runtime_error("no file manager could show the folder"); }

}  // namespace

QFuture<void> revealInFileManager(const QString& path, std::chrono::milliseconds settle) {
    if (showItemInFileManager(path)) return QtFuture::makeReadyFuture();
    // Without a program for folders, xdg-open only tries a list of browsers and fails, which on a
    // busy machine takes seconds.
    const std::optional<bool> handler = desktopHandlerRegistered(QStringLiteral("inode/directory"));
    // Only a definite "no" stops here; an empty optional means the question went unanswered, and
    // xdg-open is still tried.
    if (handler && !*handler) throw std::runtime_error("no program is set up for folders");
    const QString folder = QFileInfo(path).absolutePath();
    const OpenerRun run = runDesktopOpener(QStringLiteral("xdg-open"),
                                           {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}, settle);
    if (!run.took) noFileManager();
    QFuture<bool> ended = run.ended;
    // The exception thrown inside the continuation becomes the failure of the returned future.
    return ended.then(QtFuture::Launch::Sync, [](bool succeeded) {
        if (!succeeded) noFileManager();
    });
}
