#include "platform/async_operation.h"

#include "support/gate.h"
#include "support/pump_events.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string textOf(const std::function<void()>& wait) {
    try {
        wait();
    } catch (const AsyncWaitAborted& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(WaitForAsync, CompletedOperationReturnsAtOnceWithoutCancel) {
    auto operation = AsyncOperation<int>::create();
    operation->complete(42);
    // Raised, but the operation was done before the first test: had the wait gone round its loop
    // even once (and slept), the flag would have cancelled the operation.
    std::atomic_bool cancel{true};
    EXPECT_EQ(waitForAsync(*operation, 15s, &cancel, "Otvaranje datoteke"), 42);
    EXPECT_FALSE(operation->cancelRequested());
}

TEST(WaitForAsync, CompletionOnAnotherThreadWakesTheWaiter) {
    auto operation = AsyncOperation<QString>::create();
    Gate waiting;
    std::thread worker([operation, &waiting] {
        if (waiting.wait()) operation->complete(QStringLiteral("gotovo"));
    });
    // Completed only once the waiter is in its loop, so the wake-up is what ends the wait.
    const auto firstTest = [&] {
        waiting.open();
        return false;
    };
    EXPECT_EQ(waitForAsyncUntil(*operation, 60s, firstTest, "Učitavanje"), "gotovo");
    worker.join();
}

TEST(WaitForAsync, TimeOutCancelsAndNamesTheStep) {
    auto operation = AsyncOperation<int>::create();
    bool cancelSeen = false;
    operation->setCancelHandler([&] { cancelSeen = true; });
    std::atomic_bool cancel{false};
    const auto start = Clock::now();
    const std::string text = textOf([&] { waitForAsync(*operation, 1s, &cancel, "Otvaranje datoteke"); });
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(text, "Otvaranje datoteke traje predugo i prekinut je.");
    EXPECT_GE(elapsed, 1s);
    EXPECT_TRUE(cancelSeen);
    EXPECT_TRUE(operation->cancelRequested());
}

TEST(WaitForAsync, RaisedFlagEndsTheWaitWithinAPoll) {
    auto operation = AsyncOperation<int>::create();
    std::atomic_bool cancel{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(150ms);
        cancel = true;
    });
    const std::string text = textOf([&] { waitForAsync(*operation, 45s, &cancel, "Prepoznavanje teksta"); });
    raiser.join();
    EXPECT_EQ(text, "Obrada je prekinuta.");
    EXPECT_TRUE(operation->cancelRequested());
}

TEST(WaitForAsync, CancelFlagGoesBeforeTheDeadline) {
    auto operation = AsyncOperation<int>::create();
    std::atomic_bool cancel{true};
    EXPECT_EQ(textOf([&] { waitForAsync(*operation, 0s, &cancel, "Korak"); }), "Obrada je prekinuta.");
}

TEST(WaitForAsync, LateCompletionAfterTheWaitGaveUpIsHarmless) {
    auto operation = AsyncOperation<int>::create();
    std::atomic_bool cancel{true};
    EXPECT_EQ(textOf([&] { waitForAsync(*operation, 5s, &cancel, "Korak"); }), "Obrada je prekinuta.");
    operation->complete(1);  // its handler marks a state nobody reads
    EXPECT_EQ(operation->status(), AsyncOperation<int>::Status::Completed);
}

TEST(WaitForAsync, FailedOperationRaisesItsOwnError) {
    auto operation = AsyncAction::create();
    std::thread worker([operation] {
        std::this_thread::sleep_for(20ms);
        operation->fail(std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error))));
    });
    EXPECT_THROW(waitForAsync(*operation, 15s, nullptr, "Korak"), std::system_error);
    worker.join();
}

qsizetype threadsOfThisProcess() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The caller has its answer at the deadline, but the step it gave up on is still the owner's:
// destroying the owner waits until the step has ended, and leaves no thread behind.
TEST(DeadlineSteps, AnOwnerDestroyedWhileAStepRunsPastItsDeadlineJoinsThatStep) {
    const qsizetype before = threadsOfThisProcess();
    auto ended = std::make_shared<std::atomic_bool>(false);
    auto release = std::make_shared<Gate>();
    std::thread releaser;
    {
        DeadlineSteps steps;
        // The step is held past its deadline until the caller has its answer (a hang of the caller
        // ends when the gate gives up, and then the step has ended before the answer).
        const std::string text = textOf([&] {
            steps.run(
                [ended, release] {
                    (void)release->wait();
                    ended->store(true);
                    return 1;
                },
                100ms, {}, "Otvaranje PDF-a");
        });
        EXPECT_EQ(text, "Otvaranje PDF-a traje predugo i prekinut je.");
        EXPECT_FALSE(ended->load()) << "the caller waited for the step instead of its deadline";
        // Let the step go only as the owner is being destroyed.
        releaser = std::thread([release] {
            std::this_thread::sleep_for(50ms);
            release->open();
        });
    }
    EXPECT_TRUE(ended->load()) << "the owner's destructor returned before its step ended";
    releaser.join();
    // A joined thread may linger in the task list for a moment after its join returns.
    EXPECT_TRUE(pumpUntil([&] { return threadsOfThisProcess() == before; }, 30'000))
        << threadsOfThisProcess() << " threads, " << before << " before";
}

}  // namespace
