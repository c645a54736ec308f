/*
 * Runs a 0-to-1 animation that pauses and resumes with the tickers of its owner's subtree. The
 * base class reports state changes to updateState, which turns a stop into `ended`, and whenEnded
 * builds its future on that signal. followSwitch runs on a switch change or a new owner, and
 * resumes only a pause marked by pausedBySwitch_.
 */
#include "ui/shell/animation/animation_clock.h"

#include "ui/shell/animation/ticker_switch.h"

#include <QPromise>
#include <QWidget>

#include <memory>

AnimationClock::AnimationClock(int durationMs, QObject* parent) : QVariantAnimation(parent) {
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(durationMs);
    connect(TickerSwitch::notifier(), &TickerSwitch::changed, this, &AnimationClock::followSwitch);
}

AnimationClock::~AnimationClock() {
    // Once the base destructor runs, the updateState override is no longer reached, so an
    // unfinished run is ended here.
    if (state() != Stopped) emit ended(false);
}

void AnimationClock::startFromZero() {
    // Ends a run still going, so that whoever waits on it is answered before the new one starts.
    stop();
    setCurrentTime(0);
    wantsRunning_ = true;
    start();
    // A clock started while its tickers are off waits, paused, for them to come back.
    if (!tickersEnabled()) {
        pausedBySwitch_ = true;
        pause();
    }
}

void AnimationClock::setTickerOwner(QWidget* owner) {
    owner_ = owner;
    followSwitch();
}

bool AnimationClock::tickersEnabled() const { return !owner_ || TickerSwitch::isEnabled(owner_); }

QFuture<void> AnimationClock::whenEnded() {
    if (state() == Stopped) return QtFuture::makeReadyFuture();
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    connect(
        this, &AnimationClock::ended, this, [ended] { ended->finish(); }, Qt::SingleShotConnection);
    return ended->future();
}

void AnimationClock::updateState(State newState, State oldState) {
    QVariantAnimation::updateState(newState, oldState);
    if (newState == Stopped && oldState != Stopped) {
        // A run of 200 ms stopped at 150 is not completed; a repeating clock has loop count -1 and
        // never is.
        const bool completed = loopCount() > 0 && currentLoop() == loopCount() - 1 && currentLoopTime() == duration();
        wantsRunning_ = false;
        pausedBySwitch_ = false;
        emit ended(completed);
    }
}

void AnimationClock::followSwitch() {
    const bool on = tickersEnabled();
    if (!on && state() == Running) {
        pausedBySwitch_ = true;
        pause();
    } else if (on && pausedBySwitch_) {
        pausedBySwitch_ = false;
        if (state() == Paused) resume();
    }
}
