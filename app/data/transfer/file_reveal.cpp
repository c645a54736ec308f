#include "data/transfer/file_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// xdg-open answers at once where the desktop has an opener of its own; without one it runs the file
// manager itself and stays until that ends, so one still running after this has started it.
constexpr int kFolderOpenerSettleMs = 2000;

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

// Runs xdg-open with the address as its one argument (no shell). QDesktopServices cannot serve: it
// reports success once xdg-open has started, also when xdg-open then finds no way to open it.
bool openedByXdgOpen(const QByteArray& address) {
    QByteArray name = "xdg-open", argument = address;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, name.constData(), nullptr, nullptr, argv, environ) != 0) return false;
    const QDeadlineTimer settle(kFolderOpenerSettleMs);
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

void revealInFileManager(const QString& path) {
    if (showItemInFileManager(path)) return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!openedByXdgOpen(QUrl::fromLocalFile(folder).toEncoded()))
        throw std::runtime_error("no file manager could show the folder");
}
