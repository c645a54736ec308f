#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// Runs jobs one at a time, in the order they were given, on one thread of its own. The result
// (or the exception, unchanged) reaches the caller through the future. Destroying the worker
// waits for the jobs already given, so no write is cut off by shutting the store down.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    template <typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job&>> {
        using Result = std::invoke_result_t<Job&>;
        // A promise of our own rather than a QtConcurrent job (as runInBackground makes): a thread
        // that waits on the future of such a job may take it from the queue and run it itself,
        // beside the worker.
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        pool_.start([promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                } else {
                    promise->addResult(job());
                }
            } catch (...) {
                // Kept as it was thrown, so callers can catch FormatError and FileSystemError.
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Blocks until every job given so far has finished.
    void waitForIdle();

private:
    QThreadPool pool_;
};
