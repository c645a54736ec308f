#pragma once

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

// Runs `work` on the global thread pool. A failure reaches the future's consumer as the exception
// that was raised (QtConcurrent alone would wrap it in QUnhandledException).
template <typename Work>
auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run([work = std::move(work)](QPromise<Result>& promise) mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise.addResult(work());
            }
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
