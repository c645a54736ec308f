/*
 * Starts a desktop opener program and reports whether it seems to have worked. It first asks
 * xdg-mime whether the type has a handler, then spawns the opener and polls it until it exits or
 * the settle time passes. An opener still running by then counts as success.
 */
#include "platform/desktop_opener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// xdg-mime reads a few files; one that takes longer than this tells nothing.
constexpr int kHandlerQueryMs = 10000;

// Whether the desktop names a program for the type; none when xdg-mime cannot tell.
std::optional<bool> handlerRegistered(const QString& type) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(kHandlerQueryMs)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return std::nullopt;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool runDesktopOpener(const QString& opener, const QStringList& arguments, const QString& handlerType,
                      std::chrono::milliseconds settleTime) {
    const std::optional<bool> handler = handlerRegistered(handlerType);
    // Only a definite no ends here; when xdg-mime could not tell, the opener is tried anyway.
    if (handler && !*handler) return false;

    std::vector<QByteArray> texts{QFile::encodeName(opener)};
    for (const QString& argument : arguments) texts.push_back(argument.toUtf8());
    std::vector<char*> argv;
    // These pointers lead into texts, so they are collected only once it has stopped growing.
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;

    const QDeadlineTimer settle(settleTime);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // An exit within the settle time decides the result: code 0 is success, another code or a
        // signal is failure.
        if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        if (settle.hasExpired()) break;
        QThread::msleep(20);
    }
    // Reaped whenever the program it runs ends.
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
