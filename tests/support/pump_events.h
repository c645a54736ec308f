#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>

// The one way a test waits for something: runs the event loop until `done()` holds or the time is up
// and returns whether it held. Check the result (ASSERT_TRUE), or the wait checks nothing.
template <typename Predicate>
[[nodiscard]] bool pumpUntil(Predicate done, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop until nothing is left to do right now (posted events included).
inline void pumpEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

template <typename T>
[[nodiscard]] bool pumpUntilFinished(const QFuture<T>& future, int timeoutMs = 30000) {
    return pumpUntil([&] { return future.isFinished(); }, timeoutMs);
}
