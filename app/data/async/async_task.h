#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The one way of writing a chain of asynchronous steps on the UI thread. A coroutine returning
// AsyncTask<T> reads as the steps in order: it starts at once, `co_await` on a QFuture resumes it
// on the UI thread's event loop once the future has finished (its failure is thrown there), and
// its own end finishes the future that `future()` gives. A failure the coroutine does not catch
// fails that future.
//
// A step of a screen's controller awaits through whileAlive(owner, future): once the owner is
// destroyed, the coroutine never runs on. Its frame (every local with it) is destroyed at once, and
// the future of the task is cancelled, which its own awaiters see as an AbandonedOperation. Such a
// coroutine awaits nothing without the guard, takes its arguments by value, and keeps no local
// whose destructor touches the owner; a step that may destroy the owner (closing its window, say)
// does so last. The future a step awaits is made in a statement of its own: a temporary with a
// destructor (a lambda turned into a std::function, a service object) inside the awaited
// expression is destroyed twice by GCC 12.

// A future that ended without a result and without a failure: its promise was dropped.
class AbandonedOperation : public std::runtime_error {
public:
    AbandonedOperation() : std::runtime_error("the operation was dropped before it finished") {}
};

template <typename T>
class AsyncTask;

namespace async_detail {

// What the promises of AsyncTask<T> and AsyncTask<void> share: the coroutine starts at once, and
// its future finishes only at the very end.
template <typename T>
struct PromiseBase {
    QPromise<T> promise;

    AsyncTask<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Finished only here, after the coroutine's locals are gone, so that whoever sees the end
    // sees their clean-up too.
    std::suspend_never final_suspend() noexcept {
        promise.finish();
        return {};
    }
    void unhandled_exception() { promise.setException(std::current_exception()); }
};

}  // namespace async_detail

template <typename T>
class AsyncTask {
public:
    struct promise_type : async_detail::PromiseBase<T> {
        template <typename U>
        void return_value(U&& value) {
            this->promise.addResult(std::forward<U>(value));
        }
    };

    QFuture<T> future() const { return future_; }
    operator QFuture<T>() const { return future_; }

private:
    friend struct async_detail::PromiseBase<T>;
    explicit AsyncTask(QFuture<T> future) : future_(std::move(future)) {}
    QFuture<T> future_;
};

template <>
struct AsyncTask<void>::promise_type : async_detail::PromiseBase<void> {
    void return_void() {}
};

template <typename T>
AsyncTask<T> async_detail::PromiseBase<T>::get_return_object() {
    promise.start();
    return AsyncTask<T>(promise.future());
}

namespace async_detail {

template <typename T>
struct FutureAwaiter {
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        // Resumed from the event loop, never inside the code that finished the future.
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(future);
    }
    T await_resume() {
        future.waitForFinished();  // throws the failure the future carries
        if constexpr (std::is_void_v<T>) {
            if (future.isCanceled()) throw AbandonedOperation();
        } else {
            if (future.resultCount() == 0) throw AbandonedOperation();
            return future.result();
        }
    }
};

// Whether a finished future ended without a value and without a failure: its promise was dropped.
template <typename T>
bool endedWithoutValue(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (...) {
        return false;  // a failure is the awaiter's to throw
    }
    if constexpr (std::is_void_v<T>) return future.isCanceled();
    else return future.resultCount() == 0;
}

// Resumes the coroutine only while `owner` lives; the owner's end destroys the suspended frame.
// It resumes from the event loop even when the future has finished already, like every other
// answer a screen waits for, so the caller of an operation sees its first part done before any
// later one. With `relayDrop`, a future that ends without a value destroys the frame too.
template <typename T>
struct OwnedAwaiter {
    QPointer<QObject> owner;  // none once the owner is gone
    QFuture<T> future;
    bool relayDrop = false;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject* const alive = owner.data();
        if (!alive) {
            handle.destroy();
            return;
        }
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(alive, &QObject::destroyed, watcher, [watcher, handle] {
            delete watcher;
            handle.destroy();
        });
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, handle, alive, relayDrop = relayDrop] {
                             // The owner still lives here (its end would have deleted the watcher); from now on the
                             // step runs, and an end of the owner during it concerns only the next wait.
                             QObject::disconnect(alive, &QObject::destroyed, watcher, nullptr);
                             watcher->deleteLater();
                             if (relayDrop && endedWithoutValue(watcher->future())) handle.destroy();
                             else handle.resume();
                         });
        watcher->setFuture(future);
    }
    T await_resume() { return FutureAwaiter<T>{future}.await_resume(); }
};

// Awaits a future without an owner; one that ends without a value destroys the frame.
template <typename T>
struct DropRelayingAwaiter {
    QFuture<T> future;

    bool await_ready() const { return future.isFinished() && !endedWithoutValue(future); }
    void await_suspend(std::coroutine_handle<> handle) {
        if (future.isFinished()) {
            handle.destroy();
            return;
        }
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            if (endedWithoutValue(watcher->future())) handle.destroy();
            else handle.resume();
        });
        watcher->setFuture(future);
    }
    T await_resume() { return FutureAwaiter<T>{future}.await_resume(); }
};

}  // namespace async_detail

// `co_await whileAlive(this, future)`: the step after it runs only if `owner` still lives then. A
// future that ends without a value throws AbandonedOperation; where that is an answer, await it
// through unlessDropped.
template <typename T>
async_detail::OwnedAwaiter<T> whileAlive(QObject* owner, QFuture<T> future) {
    return {owner, std::move(future)};
}

template <typename T>
async_detail::OwnedAwaiter<T> whileAlive(QObject* owner, AsyncTask<T> task) {
    return {owner, task.future()};
}

// `co_await relayingDrop(this, future)`: as whileAlive, but a future that ends without a value
// ends this coroutine the same way: its frame goes at once and its own future is cancelled. For an
// adapter whose callers tell a call dropped unanswered from a failed one.
template <typename T>
async_detail::OwnedAwaiter<T> relayingDrop(QObject* owner, QFuture<T> future) {
    return {owner, std::move(future), true};
}

// The same for a step that belongs to no object (and so resumes at once when the future is done).
template <typename T>
async_detail::DropRelayingAwaiter<T> relayingDrop(QFuture<T> future) {
    return {std::move(future)};
}

namespace async_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// What an awaiter gives for a future that may end without a value: none, or false for QFuture<void>.
// A future of an optional gives that optional: an answer that was dropped is no answer.
template <typename T>
using MaybeValue =
    std::conditional_t<std::is_void_v<T>, bool, std::conditional_t<IsOptional<T>::value, T, std::optional<T>>>;

template <typename T>
struct UnlessDroppedAwaiter {
    OwnedAwaiter<T> inner;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) { inner.await_suspend(handle); }
    MaybeValue<T> await_resume() {
        QFuture<T> done = inner.future;
        done.waitForFinished();  // throws the failure the future carries
        if constexpr (std::is_void_v<T>) {
            return !done.isCanceled();
        } else {
            if (done.resultCount() == 0) return std::nullopt;
            return done.result();
        }
    }
};

template <typename T>
struct AnswerOrAwaiter {
    OwnedAwaiter<T> inner;
    T fallback;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) { inner.await_suspend(handle); }
    T await_resume() {
        QFuture<T> done = inner.future;
        try {
            done.waitForFinished();
        } catch (const std::exception&) {
            return std::move(fallback);
        }
        if (done.resultCount() == 0) return std::move(fallback);
        return done.result();
    }
};

template <typename Future>
struct FutureValue;
template <typename T>
struct FutureValue<QFuture<T>> {
    using type = T;
};

template <typename Start>
using StartedFuture = std::decay_t<std::invoke_result_t<Start&>>;

}  // namespace async_detail

// `co_await unlessDropped(this, future)`: the value, or none (false for a QFuture<void>) when the
// future ended without one (a worker that dropped its job, a dialog closed with its window); a
// future of an optional gives that optional, none either way. Where a dropped question has another
// answer, say it: `(co_await unlessDropped(this, asked)).value_or(false)`. A failure is thrown;
// nothing runs on once the owner is gone.
template <typename T>
async_detail::UnlessDroppedAwaiter<T> unlessDropped(QObject* owner, QFuture<T> future) {
    return {whileAlive(owner, std::move(future))};
}

// `co_await answerOr(this, question, fallback)`: a question whose failure is an answer too. Its
// value, or `fallback` when it failed or ended without one; nothing runs on once the owner is gone.
template <typename T, typename Fallback>
async_detail::AnswerOrAwaiter<T> answerOr(QObject* owner, QFuture<T> question, Fallback&& fallback) {
    return {whileAlive(owner, std::move(question)), T(std::forward<Fallback>(fallback))};
}

// The future that `start()` returns, or a failed one when starting it throws at once: the caller
// sees every failure in one place, on the future.
template <typename Start>
async_detail::StartedFuture<Start> futureOf(Start&& start) {
    using T = typename async_detail::FutureValue<async_detail::StartedFuture<Start>>::type;
    try {
        return start();
    } catch (...) {
        if constexpr (std::is_void_v<T>) return QtFuture::makeExceptionalFuture(std::current_exception());
        else return QtFuture::makeExceptionalFuture<T>(std::current_exception());
    }
}

// Calls `handler(failure)` on owner's thread when `future` fails, while owner lives: for a step
// started and left to itself that has only its failure to report. A future that is dropped or
// cancelled has nothing to say.
template <typename T, typename Handler>
void onFailure(QObject* owner, QFuture<T> future, Handler handler) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, handler = std::move(handler)]() mutable {
        watcher->deleteLater();
        QFuture<T> done = watcher->future();
        try {
            done.waitForFinished();
        } catch (const AbandonedOperation&) {
        } catch (...) {
            handler(std::current_exception());
        }
    });
    watcher->setFuture(std::move(future));
}

template <typename T>
async_detail::FutureAwaiter<T> operator co_await(QFuture<T> future) {
    return {std::move(future)};
}

template <typename T>
async_detail::FutureAwaiter<T> operator co_await(AsyncTask<T> task) {
    return {task.future()};
}

// Awaits `future`, then fails with `aborted` when `epoch` has moved on from `noted` meanwhile,
// whether the step succeeded or failed: a cancelled operation stores no late result.
template <typename T, typename Aborted>
struct EpochCheckedAwaiter {
    async_detail::FutureAwaiter<T> inner;
    const int* epoch;
    int noted;
    Aborted aborted;

    bool await_ready() const { return inner.await_ready(); }
    void await_suspend(std::coroutine_handle<> handle) { inner.await_suspend(handle); }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            try {
                inner.await_resume();
            } catch (...) {
                if (*epoch != noted) throw aborted();
                throw;
            }
            if (*epoch != noted) throw aborted();
        } else {
            std::optional<T> result;
            try {
                result.emplace(inner.await_resume());
            } catch (...) {
                if (*epoch != noted) throw aborted();
                throw;
            }
            if (*epoch != noted) throw aborted();
            return std::move(*result);
        }
    }
};

template <typename T, typename Aborted>
EpochCheckedAwaiter<T, Aborted> epochChecked(QFuture<T> future, const int& epoch, int noted, Aborted aborted) {
    return {{std::move(future)}, &epoch, noted, std::move(aborted)};
}

// A future that finishes after `delay` on the UI thread's event loop.
inline QFuture<void> delayFor(std::chrono::milliseconds delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QTimer::singleShot(delay, [promise] { promise->finish(); });
    return future;
}
