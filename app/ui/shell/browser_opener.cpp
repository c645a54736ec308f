/*
 * Checks a web address, runs the opener program in a background task and brings the result back to
 * the application object's thread. The returned future carries the quick answer; a second future
 * inside the run reports the program's end and leads to a message only on failure. The program
 * name and settle time are shared settings, guarded by one mutex.
 */
#include "ui/shell/browser_opener.h"

#include "base/desktop_opener.h"
#include "data/async/background_task.h"
#include "domain/format_error.h"
#include "ui/shell/message_bar_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <system_error>

namespace {

std::mutex settingsMutex;
QString programName;
std::chrono::milliseconds settleTime{0};

QString program() {
    std::lock_guard lock(settingsMutex);
    return programName.isEmpty() ? QStringLiteral("xdg-open") : programName;
}

std::chrono::milliseconds settle() {
    std::lock_guard lock(settingsMutex);
    return settleTime.count() > 0 ? settleTime : kDesktopOpenerSettle;
}

}  // namespace

namespace browser_opener {

void setProgram(const QString& name) {
    std::lock_guard lock(settingsMutex);
    programName = name;
}

void setSettle(std::chrono::milliseconds time) {
    std::lock_guard lock(settingsMutex);
    settleTime = time;
}

QFuture<bool> open(const QUrl& url, QWidget* context, const QString& lateFailure) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QtFuture::makeReadyFuture(false);
    const QPointer<QWidget> window(context ? context->window() : nullptr);
    // The settings are read here, on the calling thread, and captured by value, so a later change
    // does not affect this run.
    QFuture<OpenerRun> started =
        runInBackground([name = program(), address = QString::fromLatin1(url.toEncoded()), time = settle()] {
            try {
                return runDesktopOpener(name, {address}, time);
            } catch (const std::system_error&) {
                // No thread to reap it: nothing was started.
                return OpenerRun{false, QtFuture::makeReadyFuture(false)};
            }
        });
    return started.then(QCoreApplication::instance(), [window, lateFailure](const OpenerRun& run) {
        if (run.took) {
            // then() is not const but run is, so it is called on a copy, which shares the same
            // state.
            QFuture<bool> ended = run.ended;
            ended.then(QCoreApplication::instance(), [window, lateFailure](bool succeeded) {
                // The caller has already been told true by now, so the message is what reports the
                // failure; the QPointer reads null once the window is destroyed.
                if (!succeeded && window) showError(window, FormatError(lateFailure));
            });
        }
        return run.took;
    });
}

}  // namespace browser_opener
