/*
 * Checks the animation building blocks: the easing curves against reference points, the reduced
 * motion settings, and the animation clock. The clock tests replace real time with a step driver,
 * so progress depends on the milliseconds a test advances and can be compared exactly. They cover
 * how a wait on a clock ends and how switching tickers off for a widget tree pauses the clocks
 * owned inside it.
 */
#include "data/async/async_task.h"
#include "support/pump_events.h"
#include "support/step_animation_driver.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/animation/cubic_curve.h"
#include "ui/shell/animation/reduced_motion.h"
#include "ui/shell/animation/ticker_switch.h"
#include "ui/shell/platform_settings.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct CurvePoint {
    const char* name;
    // Not owned: it points at the curve that CubicCurve returns by reference, which has to outlive
    // the parameter list.
    const CubicCurve* curve;
    double x;
    double y;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failure names the curve and
// its x instead of dumping raw bytes.
void PrintTo(const CurvePoint& p, std::ostream* os) { *os << p.name << " at " << p.x; }

class CubicCurveTest : public ::testing::TestWithParam<CurvePoint> {};

// Reference values of the two Bézier curves (solved independently by bisection); Qt's InOutCubic gives
// 0.0625 at 0.25, far from both.
INSTANTIATE_TEST_SUITE_P(
    Points, CubicCurveTest,
    ::testing::Values(CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 0.0, 0.0},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 0.25, 0.1291619310},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 0.5, 0.5},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 0.75, 0.8708380690},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 1.0, 1.0},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), -0.5, 0.0},
                      CurvePoint{"easeInOut", &CubicCurve::easeInOut(), 1.5, 1.0},
                      CurvePoint{"easeOutCubic", &CubicCurve::easeOutCubic(), 0.25, 0.6003000532},
                      CurvePoint{"easeOutCubic", &CubicCurve::easeOutCubic(), 0.5, 0.8750941163},
                      CurvePoint{"easeOutCubic", &CubicCurve::easeOutCubic(), 1.0, 1.0}));

// The points at -0.5 and 1.5 also check that input outside 0 to 1 is clamped to the curve's ends.
TEST_P(CubicCurveTest, MatchesTheBezier) {
    EXPECT_NEAR(GetParam().curve->transform(GetParam().x), GetParam().y, 1e-7);
}

// Accessible navigation reduces study motion alone, while disabling animations switches both
// answers on. Null settings count as no reduction.
TEST(ReducedMotionTest, FollowsBothSettings) {
    FixedPlatformSettings settings;
    EXPECT_FALSE(ReducedMotion::animationsDisabled(&settings));
    EXPECT_FALSE(ReducedMotion::studyMotionReduced(&settings));
    settings.setAccessibleNavigation(true);
    EXPECT_FALSE(ReducedMotion::animationsDisabled(&settings));
    EXPECT_TRUE(ReducedMotion::studyMotionReduced(&settings));
    settings.setAccessibleNavigation(false);
    settings.setDisableAnimations(true);
    EXPECT_TRUE(ReducedMotion::animationsDisabled(&settings));
    EXPECT_TRUE(ReducedMotion::studyMotionReduced(&settings));
    EXPECT_FALSE(ReducedMotion::studyMotionReduced(nullptr));
}

class AnimationClockTest : public ::testing::Test {
protected:
    // The clocks are not handed this driver, so it works by being alive. As a fixture member it
    // exists before a test creates its first clock.
    StepAnimationDriver driver;
};

TEST_F(AnimationClockTest, DriverStepsTimeExactly) {
    AnimationClock clock(1000);
    clock.startFromZero();
    driver.advance(250);
    EXPECT_DOUBLE_EQ(clock.progress(), 0.25);
    driver.advance(500);
    EXPECT_DOUBLE_EQ(clock.progress(), 0.75);
}

TEST_F(AnimationClockTest, WaitEndsOnCompletionStopAndDestruction) {
    int completedRuns = 0;
    QList<QFuture<void>> waits;
    // Captures the list by reference, so later calls also count the waits appended since.
    const auto ends = [&] {
        return std::count_if(waits.begin(), waits.end(), [](const QFuture<void>& w) { return w.isFinished(); });
    };
    auto clock = std::make_unique<AnimationClock>(100);
    // Adds the flag as 0 or 1, so a run that was stopped leaves the count unchanged.
    QObject::connect(clock.get(), &AnimationClock::ended, [&](bool completed) { completedRuns += completed; });

    clock->startFromZero();
    waits.append(clock->whenEnded());
    driver.advance(100);
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(completedRuns, 1);

    clock->startFromZero();
    waits.append(clock->whenEnded());
    // 40 of 100 ms leaves the clock running, so it is stop() that ends the second wait.
    driver.advance(40);
    EXPECT_EQ(ends(), 1);
    clock->stop();
    EXPECT_EQ(ends(), 2);
    EXPECT_EQ(completedRuns, 1);

    clock->startFromZero();
    waits.append(clock->whenEnded());
    clock.reset();
    EXPECT_EQ(ends(), 3);

    // Nothing running: the wait ends at once.
    AnimationClock idle(100);
    waits.append(idle.whenEnded());
    EXPECT_EQ(ends(), 4);
    // A promise destroyed without finishing would leave its future cancelled. These waits have to
    // end normally whichever way the clock went.
    for (const QFuture<void>& wait : waits) EXPECT_FALSE(wait.isCanceled());
}

// Counts the end of a run only if the context still lives by then. The future is taken before the
// coroutine suspends, so the clock pointer isn't used after that, but ends must stay valid.
AsyncTask<void> countEnd(QObject* context, AnimationClock* clock, int* ends) {
    const QFuture<void> ended = clock->whenEnded();
    co_await whileAlive(context, ended);
    ++*ends;
}

TEST_F(AnimationClockTest, WaitForAGoneContextIsDropped) {
    AnimationClock clock(100);
    auto context = std::make_unique<QObject>();
    int ends = 0;
    clock.startFromZero();
    countEnd(context.get(), &clock, &ends);
    context.reset();
    driver.advance(100);
    pumpEvents();
    EXPECT_EQ(ends, 0);
}

TEST_F(AnimationClockTest, TickerSwitchPausesTheSubtreeAndResumes) {
    // The leaf sits two levels below the root and the switch is set on the widget between them, so
    // its clock pauses through an ancestor. The outside widget belongs to another tree.
    QWidget root;
    auto* inner = new QWidget(&root);
    auto* leaf = new QWidget(inner);
    QWidget outside;
    AnimationClock below(1000), beside(1000);
    below.setTickerOwner(leaf);
    beside.setTickerOwner(&outside);
    below.startFromZero();
    beside.startFromZero();
    driver.advance(100);

    TickerSwitch::setEnabled(inner, false);
    EXPECT_FALSE(TickerSwitch::isEnabled(leaf));
    EXPECT_TRUE(TickerSwitch::isEnabled(&root));
    driver.advance(300);
    // The paused clock stays at its first 100 ms while the other reaches 400 of 1000. After the
    // switch comes back on, 100 ms more give 0.2, so the paused time isn't made up.
    EXPECT_DOUBLE_EQ(below.progress(), 0.1);
    EXPECT_DOUBLE_EQ(beside.progress(), 0.4);

    TickerSwitch::setEnabled(inner, true);
    driver.advance(100);
    EXPECT_DOUBLE_EQ(below.progress(), 0.2);
}

TEST_F(AnimationClockTest, ClockStartedWhileSwitchedOffWaitsForTheSwitch) {
    QWidget root;
    TickerSwitch::setEnabled(&root, false);
    AnimationClock clock(1000);
    clock.setTickerOwner(&root);
    // Starting with the switch off is allowed: the first 500 ms count for nothing, and the next
    // 500 give 0.5.
    clock.startFromZero();
    driver.advance(500);
    EXPECT_DOUBLE_EQ(clock.progress(), 0.0);
    TickerSwitch::setEnabled(&root, true);
    driver.advance(500);
    EXPECT_DOUBLE_EQ(clock.progress(), 0.5);
}

}  // namespace
