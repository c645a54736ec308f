#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <exception>
#include <optional>
#include <utility>

// Runs `done(future)` on context's thread once the future has finished, unless context has been
// destroyed by then: every asynchronous wait of a screen ends without touching a screen that is gone.
template <typename T, typename Done>
void whenFinished(const QFuture<T>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    watcher->setFuture(future);
}

// The result of a finished future: raises its failure; none when it was cancelled without a result.
template <typename T>
std::optional<T> resultOf(const QFuture<T>& future) {
    QFuture<T> f = future;
    f.waitForFinished();  // raises the stored failure
    if (f.resultCount() == 0) return std::nullopt;
    return f.result();
}

// Raises the failure of a finished future without a value.
inline void checkFinished(const QFuture<void>& future) {
    QFuture<void> f = future;
    f.waitForFinished();
}
