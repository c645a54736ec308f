#include "data/transfer/file_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// xdg-mime reads a few files; one that takes longer than this tells nothing.
constexpr int kHandlerQueryMs = 10000;

bool showItemInFileManager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// Whether the desktop names a program for folders; none when xdg-mime cannot tell. Without one,
// xdg-open only tries a list of browsers and fails, which on a busy machine takes seconds.
std::optional<bool> folderHandlerRegistered() {
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("inode/directory")});
    if (!query.waitForFinished(kHandlerQueryMs)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return std::nullopt;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// Runs xdg-open with the address as its one argument (no shell). QDesktopServices cannot serve: it
// reports success once xdg-open has started, also when xdg-open then finds no way to open it.
bool openedByXdgOpen(const QByteArray& address, std::chrono::milliseconds settleTime) {
    QByteArray name = "xdg-open", argument = address;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, name.constData(), nullptr, nullptr, argv, environ) != 0) return false;
    const QDeadlineTimer settle(settleTime);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        if (settle.hasExpired()) break;
        QThread::msleep(20);
    }
    // Reaped whenever the file manager it runs is closed.
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

void revealInFileManager(const QString& path, std::chrono::milliseconds settle) {
    if (showItemInFileManager(path)) return;
    const std::optional<bool> handler = folderHandlerRegistered();
    if (handler && !*handler) throw std::runtime_error("no program is set up for folders");
    const QString folder = QFileInfo(path).absolutePath();
    if (!openedByXdgOpen(QUrl::fromLocalFile(folder).toEncoded(), settle))
        throw std::runtime_error("no file manager could show the folder");
}
