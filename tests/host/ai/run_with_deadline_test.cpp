/*
 * Exercises the wait that runs a blocking step under a time limit and an optional stop test. A
 * step's result or exception comes back to the caller, while a wait that gives up throws an abort
 * whose text tells the two reasons apart. The step is not killed then, so each test here lets its
 * own step finish afterwards.
 */
#include "platform/async_operation.h"

#include "support/gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Returns the abort's text, or a marker no abort uses when the wait ended normally. Other
// exceptions pass through and fail the test.
std::string abortedText(const std::function<void()>& wait) {
    try {
        wait();
    } catch (const AsyncWaitAborted& e) {
        return e.what();
    }
    return "<no abort>";
}

// The page reader's blocking steps go through the same wait as the platform's operations.
TEST(RunWithDeadline, GivesTheStepsResultOrItsError) {
    DeadlineSteps steps;
    EXPECT_EQ(steps.run([] { return QStringLiteral("gotovo"); }, 15s, {}, "Otvaranje datoteke"), "gotovo");
    // The explicit int is needed: a body that only throws would be deduced as void.
    EXPECT_THROW(steps.run([]() -> int { throw std::range_error("kvar"); }, 15s, {}, "Korak"), std::range_error);
}

TEST(RunWithDeadline, AStepThatRunsTooLongEndsWithItsNameAndIsLeftBehind) {
    DeadlineSteps steps;
    // Shared and captured by value, because the abandoned step still reads it after run has
    // returned.
    auto release = std::make_shared<std::atomic_bool>(false);
    const std::string text = abortedText([&] {
        steps.run(
            [release] {
                while (!release->load()) std::this_thread::sleep_for(5ms);
                return 1;
            },
            200ms, {}, "Otvaranje PDF-a");
    });
    EXPECT_EQ(text, "Otvaranje PDF-a traje predugo i prekinut je.");
    release->store(true);  // the step finishes later by itself, into an operation nobody reads
}

TEST(RunWithDeadline, AStopTestEndsTheWaitAtOnceAndComesBeforeTheDeadline) {
    DeadlineSteps steps;
    auto release = std::make_shared<std::atomic_bool>(false);
    std::atomic_bool stop{false};
    // The stop arrives after 50 ms against a limit of an hour, so only the stop test can end this
    // wait in reasonable time.
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop = true;
    });
    const std::string text = abortedText([&] {
        steps.run(
            [release] {
                while (!release->load()) std::this_thread::sleep_for(5ms);
                return 1;
            },
            3600s, [&] { return stop.load(); }, "Prepoznavanje teksta");
    });
    stopper.join();
    EXPECT_EQ(text, "Obrada je prekinuta.");
    release->store(true);

    // The step cannot end before the wait has answered, so the answer is the wait's own.
    auto held = std::make_shared<Gate>();
    // Limit and stop both apply from the start here, so the text shows which of them is asked
    // first.
    EXPECT_EQ(abortedText([&] {
                  steps.run(
                      [held] {
                          (void)held->wait();
                          return 1;
                      },
                      0s, [] { return true; }, "Korak");
              }),
              "Obrada je prekinuta.")
        << "the stop test is asked before the deadline";
    // Lets the abandoned step end; it would otherwise block on the gate.
    held->open();
}

}  // namespace
