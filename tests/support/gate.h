#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds one thread until another opens it: lets a test put the code under test exactly where it needs
// it instead of hoping a sleep is long enough. A wait gives up at its limit (a hang ends there) and
// says whether the gate was opened.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        condition_.notify_all();
    }
    bool isOpen() const {
        std::lock_guard lock(mutex_);
        return open_;
    }
    [[nodiscard]] bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, limit, [this] { return open_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable condition_;
    bool open_ = false;
};
