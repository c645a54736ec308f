#pragma once

#include <QFuture>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

// A clock running from 0 to 1 over its duration, optionally repeating. Unlike Qt's finished signal,
// `ended` fires however a run ends: it completes, it is stopped, or the clock is destroyed, so a wait
// on it always ends. A clock with an owner widget pauses while the owner's tickers are switched off.
class AnimationClock : public QVariantAnimation {
    Q_OBJECT
public:
    explicit AnimationClock(int durationMs, QObject* parent = nullptr);
    ~AnimationClock() override;

    double progress() const { return currentValue().toDouble(); }
    // Runs forward from the start; repeating runs until stopped.
    void startFromZero();
    void setRepeating(bool repeating) { setLoopCount(repeating ? -1 : 1); }

    // Pauses while the tickers of the owner's subtree are off.
    void setTickerOwner(QWidget* owner);
    bool tickersEnabled() const;

    // Finishes when the running run ends, however it ends (at once when nothing runs). A step
    // that awaits it through whileAlive goes on only while its own owner lives.
    QFuture<void> whenEnded();

signals:
    // The run ended; `completed` is true only when it reached its end.
    void ended(bool completed);

protected:
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    void followSwitch();

    QPointer<QWidget> owner_;
    bool pausedBySwitch_ = false;
    bool wantsRunning_ = false;
};
