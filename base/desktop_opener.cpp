#include "base/desktop_opener.h"

#include <QFile>
#include <QProcess>
#include <QPromise>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// xdg-mime reads a few files; one that takes longer than this tells nothing.
constexpr int kHandlerQueryMs = 10000;

// What the reaper tells the waiting caller.
struct RunEnd {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> succeeded;
};

}  // namespace

OpenerRun runDesktopOpener(const QString& program, const QStringList& arguments, std::chrono::milliseconds settle) {
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& argument : arguments) texts.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {false, QtFuture::makeReadyFuture(false)};

    // One waitpid, on a thread of its own: it may last as long as the program the opener started,
    // and its status is the late answer.
    auto end = std::make_shared<RunEnd>();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> ended = promise->future();
    std::thread([pid, end, promise] {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const bool succeeded = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        {
            std::lock_guard lock(end->mutex);
            end->succeeded = succeeded;
        }
        end->changed.notify_all();
        promise->addResult(succeeded);
        promise->finish();
    }).detach();

    std::unique_lock lock(end->mutex);
    end->changed.wait_for(lock, settle, [&] { return end->succeeded.has_value(); });
    return {end->succeeded.value_or(true), ended};
}

std::optional<bool> desktopHandlerRegistered(const QString& type) {
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(kHandlerQueryMs)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return std::nullopt;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}
