#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// Runs one blocking step on a thread of its own and waits for it with a deadline, polling a
// stop test every 100 ms. When the stop test holds or the deadline passes, the wait gives up at
// once and the step is left to finish by itself (its result is dropped); so a step must own
// everything it touches. The stop test is checked before the deadline.
namespace deadline_step {

enum class Ending { Completed, Stopped, TimedOut };

template <typename Result>
struct Outcome {
    Ending ending = Ending::Completed;
    std::optional<Result> result;  // set when Completed
};

template <typename Work>
auto run(Work work, std::chrono::milliseconds timeout, const std::function<bool()>& shouldStop)
    -> Outcome<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    struct State {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->error = error;
            state->done = true;
        }
        state->condition.notify_one();
    }).detach();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(state->mutex);
    while (!state->done) {
        if (shouldStop && shouldStop()) return {Ending::Stopped, std::nullopt};
        if (std::chrono::steady_clock::now() >= deadline) return {Ending::TimedOut, std::nullopt};
        state->condition.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (state->error) std::rethrow_exception(state->error);
    return {Ending::Completed, std::move(state->result)};
}

}  // namespace deadline_step
