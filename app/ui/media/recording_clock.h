#pragma once

#include <functional>
#include <memory>

// The recording dialog's one-second clock, replaceable so that tests can tick it by hand.
class RecordingClock {
public:
    virtual ~RecordingClock() = default;
    // Calls `tick` once a second until stop() or destruction.
    virtual void start(std::function<void()> tick) = 0;
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<RecordingClock>()>;
    // A clock on a QTimer.
    static std::unique_ptr<RecordingClock> system();
};
