#include "ui/shell/browser_opener.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::mutex programMutex;
QString programName;

QByteArray program() {
    std::lock_guard lock(programMutex);
    return programName.isEmpty() ? QByteArrayLiteral("xdg-open") : QFile::encodeName(programName);
}

// Runs the program with the address as its one argument (no shell) and waits for its end.
bool runAndWait(const QByteArray& name, const QByteArray& address) {
    QByteArray nameCopy = name, addressCopy = address;
    char* argv[] = {nameCopy.data(), addressCopy.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, nameCopy.constData(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace browser_opener {

void setProgram(const QString& name) {
    std::lock_guard lock(programMutex);
    programName = name;
}

void open(const QUrl& url, QObject* context, std::function<void(bool)> done) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QTimer::singleShot(0, context, [done] { if (done) done(false); });
        return;
    }
    // Without a parent: a thread still waiting when the program ends is left behind, not destroyed
    // while it runs; `done` is queued to the context and dropped with it.
    auto opened = std::make_shared<bool>(false);
    QThread* waiter = QThread::create([opened, name = program(), address = url.toEncoded()] {
        *opened = runAndWait(name, address);
    });
    QObject::connect(waiter, &QThread::finished, context, [opened, done] { if (done) done(*opened); });
    QObject::connect(waiter, &QThread::finished, waiter, &QObject::deleteLater);
    waiter->start();
}

QFuture<bool> opened(const QUrl& url) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    open(url, QCoreApplication::instance(), [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    });
    return future;
}

}  // namespace browser_opener
