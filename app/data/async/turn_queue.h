#pragma once

#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <deque>
#include <memory>

// Lets steps go one at a time, in the order they asked: a step takes a Turn, awaits its future and
// holds the Turn for as long as it works. The Turn's end lets the next one go, however the step
// ended (it returned, failed or was dropped with its coroutine), also before its turn came. UI
// thread only.
//
//     const TurnQueue::Turn turn = queue.take();
//     const QFuture<void> ours = turn.ready();
//     co_await ours;
class TurnQueue {
public:
    class Turn {
    public:
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { queue_.leave(place_); }

        // Finishes once every step that took its turn earlier has let go of it.
        QFuture<void> ready() const { return place_->future(); }

    private:
        friend class TurnQueue;
        Turn(TurnQueue& queue, std::shared_ptr<QPromise<void>> place) : queue_(queue), place_(std::move(place)) {}

        TurnQueue& queue_;
        std::shared_ptr<QPromise<void>> place_;
    };

    TurnQueue() = default;
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;

    // Takes the place behind every earlier step (the first place is ready at once).
    Turn take() {
        auto place = std::make_shared<QPromise<void>>();
        place->start();
        if (line_.empty()) place->finish();
        line_.push_back(place);
        return Turn(*this, std::move(place));
    }

    // Whether a step holds its turn, and how many wait behind it.
    bool busy() const { return !line_.empty(); }
    int waiting() const { return line_.empty() ? 0 : int(line_.size()) - 1; }

private:
    void leave(const std::shared_ptr<QPromise<void>>& place) {
        const bool first = !line_.empty() && line_.front() == place;
        line_.erase(std::remove(line_.begin(), line_.end(), place), line_.end());
        // Its awaiter resumes from the event loop, never inside the step that let go.
        if (first && !line_.empty()) line_.front()->finish();
    }

    std::deque<std::shared_ptr<QPromise<void>>> line_;
};
