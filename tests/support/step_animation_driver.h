#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QVariantAnimation>

#include <algorithm>

// Replaces Qt's animation timer while it lives: time moves only when a test calls advance(), by
// exactly the milliseconds given, so animation states can be checked at pinned instants.
class StepAnimationDriver : public QAnimationDriver {
public:
    StepAnimationDriver() {
        install();
        // Qt stops the driver whenever no animation runs and then restarts its count on its own
        // clock; an endless animation keeps the driver, and so the stepped time, running.
        keepAlive_.setStartValue(0.0);
        keepAlive_.setEndValue(1.0);
        keepAlive_.setDuration(1000);
        keepAlive_.setLoopCount(-1);
        keepAlive_.start();
        advance(0);
    }
    ~StepAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return now_; }

    // Moves the clock on by `ms` and lets every running animation catch up.
    void advance(qint64 ms) {
        // Animations started since the last step join the timer on a tick of their own; Qt counts
        // no time on that tick, so it is given none.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // start-up is queued in steps
        QAnimationDriver::advance();
        now_ += ms;
        QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }

    // Moves the clock on in frames of `step` ms, so every frame in between is painted.
    void advanceInFrames(qint64 ms, qint64 step = 16) {
        for (qint64 done = 0; done < ms; done += step) advance(std::min(step, ms - done));
    }

private:
    qint64 now_ = 0;
    QVariantAnimation keepAlive_;
};
