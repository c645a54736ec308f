#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

// An operation that another thread completes: it finishes once, with a value or an error, and
// calls the completion handler registered on it (at once when it has already finished). A cancel
// request is passed to whatever runs it; the operation may still finish later.
template <typename T>
class AsyncOperation {
public:
    enum class Status { Started, Completed, Failed };

    static std::shared_ptr<AsyncOperation> create() { return std::shared_ptr<AsyncOperation>(new AsyncOperation); }

    // The runner's side: the first finish counts.
    void complete(T value) { finish(std::move(value), nullptr); }
    void fail(std::exception_ptr error) { finish(std::nullopt, std::move(error)); }
    // Called (once) when a cancel is asked for; set by the runner before it starts.
    void setCancelHandler(std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        cancelHandler_ = std::move(handler);
    }

    // The waiter's side.
    void setCompleted(std::function<void(Status)> handler) {
        std::unique_lock lock(mutex_);
        if (status_ == Status::Started) {
            completed_ = std::move(handler);
            return;
        }
        const Status status = status_;
        lock.unlock();
        handler(status);
    }
    void cancel() {
        std::unique_lock lock(mutex_);
        cancelRequested_ = true;
        std::function<void()> handler = std::move(cancelHandler_);
        lock.unlock();
        if (handler) handler();
    }
    bool cancelRequested() const {
        std::lock_guard lock(mutex_);
        return cancelRequested_;
    }
    Status status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // The value, or the operation's error raised again. Only after completion.
    T getResults() {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        if (!value_) throw std::logic_error("the operation has not completed");
        return *value_;
    }

private:
    AsyncOperation() = default;

    void finish(std::optional<T> value, std::exception_ptr error) {
        std::unique_lock lock(mutex_);
        if (status_ != Status::Started) return;
        value_ = std::move(value);
        error_ = std::move(error);
        status_ = error_ ? Status::Failed : Status::Completed;
        std::function<void(Status)> handler = std::move(completed_);
        const Status status = status_;
        lock.unlock();
        if (handler) handler(status);
    }

    mutable std::mutex mutex_;
    Status status_ = Status::Started;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::function<void(Status)> completed_;
    std::function<void()> cancelHandler_;
    bool cancelRequested_ = false;
};

// An operation without a result.
using AsyncAction = AsyncOperation<std::monostate>;

// Shared by one wait and the completion handler it registers, so a completion that arrives after
// the wait has given up still finds valid memory.
struct AsyncWaitState {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
};

// Raised by waitForAsync when the cancel flag is seen or the time is up.
class AsyncWaitAborted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

namespace async_wait {
inline constexpr std::chrono::milliseconds kPollInterval{100};
QString cancelledText();
QString timedOutText(const QString& stepName);
}  // namespace async_wait

// Blocks until the operation finishes, `shouldStop` says yes or `timeout` has passed (the test is
// made every 100 ms, before the deadline). On a stop or a time-out the operation is asked to
// cancel and AsyncWaitAborted is raised with "Obrada je prekinuta." or the step's name followed by
// " traje predugo i prekinut je."; otherwise its result is returned, or its error raised again. An
// operation finished by the first test is never cancelled.
template <typename T>
T waitForAsyncUntil(AsyncOperation<T>& operation, std::chrono::milliseconds timeout,
                    const std::function<bool()>& shouldStop, const QString& stepName) {
    auto state = std::make_shared<AsyncWaitState>();
    operation.setCompleted([state](typename AsyncOperation<T>::Status) {
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->condition.notify_one();
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(state->mutex);
        while (!state->done) {
            if (shouldStop && shouldStop()) {
                lock.unlock();
                operation.cancel();
                throw AsyncWaitAborted(async_wait::cancelledText().toStdString());
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                lock.unlock();
                operation.cancel();
                throw AsyncWaitAborted(async_wait::timedOutText(stepName).toStdString());
            }
            state->condition.wait_for(lock, async_wait::kPollInterval);
        }
    }
    return operation.getResults();
}

// The same, stopped by a cancel flag (none: never).
template <typename T>
T waitForAsync(AsyncOperation<T>& operation, std::chrono::seconds timeout, const std::atomic_bool* cancelFlag,
               const QString& stepName) {
    return waitForAsyncUntil(
        operation, timeout, [cancelFlag] { return cancelFlag && cancelFlag->load(); }, stepName);
}

// The blocking steps of one owner, each run on a thread of its own and awaited as above, so a
// step that hangs cannot hold its caller past the deadline. A step given up on goes on by itself
// and its result is dropped, so it must own all it touches; but none outlives the owner: step
// threads that have ended are joined when the next step starts, and the destructor (or joinAll)
// waits for the rest. What bounds that wait is the steps' own work, named by each owner.
class DeadlineSteps {
public:
    DeadlineSteps() = default;
    ~DeadlineSteps() { joinAll(); }
    DeadlineSteps(const DeadlineSteps&) = delete;
    DeadlineSteps& operator=(const DeadlineSteps&) = delete;

    template <typename Work>
    std::invoke_result_t<Work> run(Work work, std::chrono::milliseconds timeout,
                                   const std::function<bool()>& shouldStop, const QString& stepName) {
        using Result = std::invoke_result_t<Work>;
        auto operation = AsyncOperation<Result>::create();
        auto ended = std::make_shared<std::atomic_bool>(false);
        {
            std::lock_guard lock(mutex_);
            joinEndedLocked();
            threads_.reserve(threads_.size() + 1);  // a started thread must find its place
            threads_.push_back({std::thread([operation, ended, work = std::move(work)]() mutable {
                                    try {
                                        operation->complete(work());
                                    } catch (...) {
                                        operation->fail(std::current_exception());
                                    }
                                    ended->store(true);
                                }),
                                ended});
        }
        return waitForAsyncUntil(*operation, timeout, shouldStop, stepName);
    }

    // Waits until every step has ended. Not while another thread starts steps.
    void joinAll();

private:
    struct StepThread {
        std::thread thread;
        std::shared_ptr<std::atomic_bool> ended;
    };
    void joinEndedLocked();

    std::mutex mutex_;
    std::vector<StepThread> threads_;
};
