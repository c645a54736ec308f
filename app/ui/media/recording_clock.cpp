/*
 * Drives the one-second clock with a repeating QTimer, so ticks arrive through the event loop of
 * the thread that made the clock.
 */
#include "ui/media/recording_clock.h"

#include <QTimer>

namespace {

class TimerClock : public RecordingClock {
public:
    TimerClock() { timer_.setInterval(1000); }
    void start(std::function<void()> tick) override {
        // Drops the earlier callback, so that a second start() does not leave two of them ticking.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start();
    }
    void stop() override {
        timer_.stop();
        timer_.disconnect();
    }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<RecordingClock> RecordingClock::system() { return std::make_unique<TimerClock>(); }
