/*
 * Drives coroutine chains over hand-controlled promises and checks when they resume, what their
 * futures end with and when their frames are destroyed. A test starts a chain, which suspends at
 * its first await; the test then finishes, fails or drops the promise, or destroys the owner
 * object, and pumps the event loop until the effect shows. Traces written by the chains record how
 * far they got. The parameterized part runs each way of awaiting against a value, a failure and a
 * drop, and the remaining tests cover void and optional futures, futureOf, onFailure and catching
 * inside a chain.
 */
#include "data/async/async_task.h"

#include "domain/format_error.h"

#include "support/future_outcome.h"
#include "support/pump_events.h"

#include <QObject>
#include <QPromise>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// What a chain of two steps got to do; the frame's end is seen through a local's destructor.
struct Trace {
    bool afterFirst = false;
    bool afterSecond = false;
    bool frameGone = false;
};

// Lives as a local in the coroutine frame, so its destructor runs both when the body returns and
// when a suspended frame is destroyed. The trace is a plain pointer and must outlive the frame.
struct FrameMark {
    Trace* trace;
    ~FrameMark() { trace->frameGone = true; }
};

// The futures are taken by value because the frame keeps copies of its parameters; references to
// the caller's temporaries would dangle after the first suspension.
AsyncTask<int> twoSteps(QObject* owner, QFuture<int> first, QFuture<int> second, Trace* trace) {
    FrameMark mark{trace};
    const int a = co_await whileAlive(owner, first);
    trace->afterFirst = true;
    const int b = co_await whileAlive(owner, second);
    trace->afterSecond = true;
    co_return a + b;
}

// A step that destroys its owner, as closing the window a page is on does, and ends there.
AsyncTask<int> endsItsOwner(std::unique_ptr<QObject>& owner, QFuture<int> first, Trace* trace) {
    FrameMark mark{trace};
    const int a = co_await whileAlive(owner.get(), first);
    // The owner is destroyed while this frame is running, not waiting. The lines below still use
    // the frame's own variables, so the frame has to survive until the body returns. The
    // unique_ptr itself belongs to the caller and stays valid, now empty.
    owner.reset();
    trace->afterFirst = true;
    co_return a;
}

// Awaits one chain from another under the same owner. The two traces are separate, so a test can
// tell which of the two frames went on or was destroyed.
AsyncTask<int> outerOf(QObject* owner, QFuture<int> first, QFuture<int> second, Trace* inner, Trace* outer) {
    FrameMark mark{outer};
    const int sum = co_await whileAlive(owner, twoSteps(owner, first, second, inner));
    outer->afterFirst = true;
    co_return sum;
}

class AsyncTaskTest : public ::testing::Test {
protected:
    // Both promises are running before a test takes their futures, so a chain finds them pending
    // unless the test finishes them first.
    AsyncTaskTest() {
        first_.start();
        second_.start();
    }
    // The result must go in before finish(), since a finished future takes no more results.
    void finish(QPromise<int>& promise, int value) {
        promise.addResult(value);
        promise.finish();
    }

    std::unique_ptr<QObject> owner_ = std::make_unique<QObject>();
    QPromise<int> first_;
    QPromise<int> second_;
    Trace trace_;
};

TEST_F(AsyncTaskTest, RunsEveryStepWhileItsOwnerLives) {
    AsyncTask<int> task = twoSteps(owner_.get(), first_.future(), second_.future(), &trace_);
    // The first promise is still open, so the chain must be suspended at its first await.
    EXPECT_FALSE(trace_.afterFirst);
    finish(first_, 2);
    ASSERT_TRUE(pumpUntil([&] { return trace_.afterFirst; }));
    // The second promise has not been finished yet, so the chain must be waiting again, however
    // long the loop was pumped.
    EXPECT_FALSE(trace_.afterSecond);
    finish(second_, 3);
    EXPECT_EQ(resultOf(task.future()), 5);
    // The frame is gone by the time the result, 2 + 3 = 5, has been read.
    EXPECT_TRUE(trace_.frameGone);
}

TEST_F(AsyncTaskTest, AFinishedFutureStillResumesFromTheEventLoop) {
    // Both futures are complete before the chain starts, which is the case where an awaiter could
    // carry on without suspending.
    finish(first_, 2);
    finish(second_, 3);
    AsyncTask<int> task = twoSteps(owner_.get(), first_.future(), second_.future(), &trace_);
    // Callers can rely on the code after their call running before the first resumed step.
    EXPECT_FALSE(trace_.afterFirst) << "the step ran inside the call that started the chain";
    EXPECT_EQ(resultOf(task.future()), 5);
}

TEST_F(AsyncTaskTest, TheOwnersEndDestroysTheWaitingFrameAndNoStepRunsAfterIt) {
    AsyncTask<int> task = twoSteps(owner_.get(), first_.future(), second_.future(), &trace_);
    owner_.reset();
    // At once, not on a later turn of the event loop: nothing is left behind when the future never ends.
    EXPECT_TRUE(trace_.frameGone);
    // Destroying the frame must also end the chain's own future, as cancelled; otherwise whoever
    // waits for it would wait forever.
    ASSERT_TRUE(pumpUntilFinished(task.future()));
    EXPECT_TRUE(task.future().isCanceled());
    // The awaited future completes after the owner is gone. Pumping gives a stray resumption the
    // chance to run before the check that none did.
    finish(first_, 2);
    pumpEvents();
    EXPECT_FALSE(trace_.afterFirst);
}

// The counterpart of the waiting case: an owner that ends during a step does not cut that step
// short, and the chain still delivers its value, 2.
TEST_F(AsyncTaskTest, AStepThatDestroysItsOwnerRunsToItsEnd) {
    AsyncTask<int> task = endsItsOwner(owner_, first_.future(), &trace_);
    finish(first_, 2);
    ASSERT_TRUE(pumpUntilFinished(task.future()));
    EXPECT_TRUE(trace_.afterFirst);
    EXPECT_TRUE(trace_.frameGone);
    EXPECT_EQ(resultOf(task.future()), 2);
}

TEST_F(AsyncTaskTest, AnInnerTaskAndItsAwaiterBothEndWithTheirOwner) {
    Trace outer;
    AsyncTask<int> task = outerOf(owner_.get(), first_.future(), second_.future(), &trace_, &outer);
    finish(first_, 2);
    // At this point the inner chain waits for the second promise and the outer one waits for the
    // inner chain.
    ASSERT_TRUE(pumpUntil([&] { return trace_.afterFirst; }));
    owner_.reset();
    // Checked without pumping in between: both frames must be gone as soon as the owner's
    // destruction returns.
    EXPECT_TRUE(trace_.frameGone);
    EXPECT_TRUE(outer.frameGone);
    finish(second_, 3);
    pumpEvents();
    // Neither level may resume on the late result, and the outer future reads as cancelled.
    EXPECT_FALSE(trace_.afterSecond);
    EXPECT_FALSE(outer.afterFirst);
    EXPECT_TRUE(task.future().isCanceled());
}

TEST_F(AsyncTaskTest, AnInnerTaskHandsItsResultToItsAwaiter) {
    Trace outer;
    AsyncTask<int> task = outerOf(owner_.get(), first_.future(), second_.future(), &trace_, &outer);
    finish(first_, 4);
    finish(second_, 5);
    // The inner sum, 4 + 5 = 9, passes through the outer chain unchanged.
    EXPECT_EQ(resultOf(task.future()), 9);
    EXPECT_TRUE(outer.frameGone);
}

// How an awaited future ends, how it is awaited, and what the chain's own future shows for it.
enum class Ending { value, failure, dropped };
// withFallback and unlessDropped use the same awaiter: the first reads the optional straight from
// the await expression, the second stores it in a local first.
enum class Await { plain, withFallback, unlessDropped, answerOr, relayingDrop, relayingDropUnowned };

// The expected outcome is text, so one field can hold a number, a failure sentence or what
// failureOf gives for a cancelled future.
struct EndingCase {
    const char* name;
    Ending ending;
    Await await;
    QString outcome;
};

AsyncTask<int> oneStep(QObject* owner, QFuture<int> future, Await await) {
    switch (await) {
    case Await::plain:
        co_return co_await whileAlive(owner, future);
    case Await::withFallback:
        co_return (co_await unlessDropped(owner, future)).value_or(-1);
    case Await::unlessDropped: {
        const std::optional<int> value = co_await unlessDropped(owner, future);
        co_return value.value_or(-2);
    }
    case Await::answerOr:
        co_return co_await answerOr(owner, future, -3);
    case Await::relayingDrop:
        co_return co_await relayingDrop(owner, future);
    case Await::relayingDropUnowned:
        co_return co_await relayingDrop(future);
    }
    // All enumerators return above; this keeps any other value from running off the end of a
    // coroutine that owes a result.
    co_return 0;
}

class AsyncTaskEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AsyncTaskEndingTest, TheAwaitedEndingReachesTheChainsFuture) {
    const EndingCase& c = GetParam();
    QObject owner;
    // Held by pointer so that the dropped case can destroy it early: a QPromise destroyed before
    // it finishes cancels its future.
    auto promise = std::make_unique<QPromise<int>>();
    promise->start();
    AsyncTask<int> task = oneStep(&owner, promise->future(), c.await);
    switch (c.ending) {
    case Ending::value:
        promise->addResult(7);
        promise->finish();
        break;
    case Ending::failure:
        promise->setException(std::make_exception_ptr(FormatError(QStringLiteral("Ne ide."))));
        promise->finish();
        break;
    case Ending::dropped:
        promise.reset();
        break;
    }
    ASSERT_TRUE(pumpUntilFinished(task.future()));
    // A failed or cancelled chain holds no result, so the count is checked before result() is
    // called.
    const QString outcome =
        task.future().resultCount() > 0 ? QString::number(task.future().result()) : failureOf(task.future());
    EXPECT_EQ(outcome, c.outcome);
}

// A dropped step has no sentence of its own.
const QString droppedText = kGenericFailureSentence;

// The three endings separate the awaiters. On a drop, plain awaiting shows the generic sentence,
// unlessDropped leaves room for a fallback, and relayingDrop cancels the chain's future. A failure
// passes through all of them except answerOr, which gives -3 for a failure and a drop alike. Case
// names become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Endings, AsyncTaskEndingTest,
    ::testing::Values(EndingCase{"value", Ending::value, Await::plain, QStringLiteral("7")},
                      EndingCase{"failure", Ending::failure, Await::plain, QStringLiteral("Ne ide.")},
                      EndingCase{"dropped", Ending::dropped, Await::plain, droppedText},
                      EndingCase{"valueWithFallback", Ending::value, Await::withFallback, QStringLiteral("7")},
                      EndingCase{"failureWithFallback", Ending::failure, Await::withFallback, QStringLiteral("Ne ide.")},
                      EndingCase{"droppedWithFallback", Ending::dropped, Await::withFallback, QStringLiteral("-1")},
                      EndingCase{"valueUnlessDropped", Ending::value, Await::unlessDropped, QStringLiteral("7")},
                      EndingCase{"failureUnlessDropped", Ending::failure, Await::unlessDropped, QStringLiteral("Ne ide.")},
                      EndingCase{"droppedUnlessDropped", Ending::dropped, Await::unlessDropped, QStringLiteral("-2")},
                      EndingCase{"valueAnswerOr", Ending::value, Await::answerOr, QStringLiteral("7")},
                      EndingCase{"failureAnswerOr", Ending::failure, Await::answerOr, QStringLiteral("-3")},
                      EndingCase{"droppedAnswerOr", Ending::dropped, Await::answerOr, QStringLiteral("-3")},
                      // A drop passed on: the chain's future ends as the awaited one did, cancelled.
                      EndingCase{"valueRelayingDrop", Ending::value, Await::relayingDrop, QStringLiteral("7")},
                      EndingCase{"failureRelayingDrop", Ending::failure, Await::relayingDrop,
                                 QStringLiteral("Ne ide.")},
                      EndingCase{"droppedRelayingDrop", Ending::dropped, Await::relayingDrop,
                                 QStringLiteral("(no error)")},
                      EndingCase{"valueRelayingDropUnowned", Ending::value, Await::relayingDropUnowned,
                                 QStringLiteral("7")},
                      EndingCase{"failureRelayingDropUnowned", Ending::failure, Await::relayingDropUnowned,
                                 QStringLiteral("Ne ide.")},
                      EndingCase{"droppedRelayingDropUnowned", Ending::dropped, Await::relayingDropUnowned,
                                 QStringLiteral("(no error)")}),
    [](const auto& info) { return std::string(info.param.name); });

// A void future has no value to wrap in an optional, so the awaiter yields a bool: true when the
// future finished, false when its promise was destroyed first.
TEST(AsyncTaskAwaiters, AVoidFutureUnlessDroppedTellsWhetherItRan) {
    QObject owner;
    auto awaitIt = [](QObject* owner, QFuture<void> future) -> AsyncTask<bool> {
        co_return co_await unlessDropped(owner, future);
    };
    auto finished = std::make_unique<QPromise<void>>();
    finished->start();
    AsyncTask<bool> ran = awaitIt(&owner, finished->future());
    finished->finish();
    EXPECT_EQ(resultOf(ran.future()), true);

    auto dropped = std::make_unique<QPromise<void>>();
    dropped->start();
    AsyncTask<bool> gone = awaitIt(&owner, dropped->future());
    dropped.reset();
    EXPECT_EQ(resultOf(gone.future()), false);
}

// Three chains wait on one future, one per awaiter. The fallback given to answerOr stands for a
// failed or dropped future, not for a missing owner, so that chain must stop as well.
TEST(AsyncTaskAwaiters, NoAwaiterRunsOnOnceItsOwnerIsGone) {
    struct Ran {
        bool unlessDropped = false;
        bool answerOr = false;
        bool relayingDrop = false;
    } ran;
    auto owner = std::make_unique<QObject>();
    QPromise<int> promise;
    promise.start();
    // What the coroutine needs comes in as parameters, which are copied into its frame; captures
    // would stay in the lambda object instead.
    auto first = [](QObject* owner, QFuture<int> f, Ran* ran) -> AsyncTask<void> {
        co_await unlessDropped(owner, f);
        ran->unlessDropped = true;
    };
    auto second = [](QObject* owner, QFuture<int> f, Ran* ran) -> AsyncTask<void> {
        co_await answerOr(owner, f, 0);
        ran->answerOr = true;
    };
    auto third = [](QObject* owner, QFuture<int> f, Ran* ran) -> AsyncTask<void> {
        co_await relayingDrop(owner, f);
        ran->relayingDrop = true;
    };
    AsyncTask<void> a = first(owner.get(), promise.future(), &ran);
    AsyncTask<void> b = second(owner.get(), promise.future(), &ran);
    AsyncTask<void> c = third(owner.get(), promise.future(), &ran);
    // The owner goes before the value arrives, so the flags below would show any chain that still
    // resumed on it.
    owner.reset();
    promise.addResult(1);
    promise.finish();
    // The chains are cut off, yet their own futures must finish so that nothing waiting on them
    // hangs.
    EXPECT_TRUE(pumpUntilFinished(a.future()));
    EXPECT_TRUE(pumpUntilFinished(b.future()));
    EXPECT_TRUE(pumpUntilFinished(c.future()));
    EXPECT_FALSE(ran.unlessDropped);
    EXPECT_FALSE(ran.answerOr);
    EXPECT_FALSE(ran.relayingDrop);
}

// A question whose answer is itself optional: a dropped question and "no" read the same.
TEST(AsyncTaskAwaiters, AnOptionalFutureUnlessDroppedGivesItsOwnOptional) {
    QObject owner;
    auto awaitIt = [](QObject* owner, QFuture<std::optional<int>> future) -> AsyncTask<int> {
        // The result is a single optional, not an optional inside another, so an empty answer and
        // a drop both become -1 here.
        const std::optional<int> answer = co_await unlessDropped(owner, future);
        co_return answer.value_or(-1);
    };
    // Runs once with 5, which comes back as 5, and once with an empty answer, which comes back as
    // -1.
    for (const std::optional<int> given : {std::optional<int>(5), std::optional<int>()}) {
        auto promise = std::make_unique<QPromise<std::optional<int>>>();
        promise->start();
        AsyncTask<int> answered = awaitIt(&owner, promise->future());
        promise->addResult(given);
        promise->finish();
        EXPECT_EQ(resultOf(answered.future()), given.value_or(-1));
    }
    auto dropped = std::make_unique<QPromise<std::optional<int>>>();
    dropped->start();
    AsyncTask<int> gone = awaitIt(&owner, dropped->future());
    dropped.reset();
    EXPECT_EQ(resultOf(gone.future()), -1);
}

TEST(AsyncTaskAwaiters, FutureOfTurnsAThrowAtTheStartIntoAFailedFuture) {
    QFuture<int> started = futureOf([] { return QtFuture::makeReadyFuture(5); });
    EXPECT_EQ(resultOf(started), 5);
    // The return type is spelled out because the body has no return statement to deduce it from.
    QFuture<int> refused = futureOf([]() -> QFuture<int> { fail(u"Datoteka ne postoji."); });
    EXPECT_EQ(failureOf(refused), QStringLiteral("Datoteka ne postoji."));
    // An exception that is not a FormatError reads as the generic sentence; its own text, "no
    // host", does not come through.
    QFuture<void> refusedVoid = futureOf([]() -> QFuture<void> { throw std::runtime_error("no host"); });
    EXPECT_EQ(failureOf(refusedVoid), kGenericFailureSentence);
}

TEST(AsyncTaskAwaiters, OnFailureReportsAFailureButNotADropOrAGoneOwner) {
    QObject owner;
    QStringList reported;
    // Rethrowing is how the handler gets at the type behind an exception_ptr. The "?" entry marks
    // any other exception, so a wrongly reported drop would show in the list.
    auto report = [&reported](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const FormatError& e) {
            reported << e.message();
        } catch (...) {
            reported << QStringLiteral("?");
        }
    };
    onFailure(&owner, QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(FormatError(QStringLiteral("Prvo.")))),
              report);
    onFailure(&owner, QtFuture::makeReadyFuture(3), report);
    auto dropped = std::make_unique<QPromise<void>>();
    dropped->start();
    onFailure(&owner, dropped->future(), report);
    dropped.reset();
    // This owner is destroyed before its future fails, so the sentence set afterwards must not be
    // reported.
    auto later = std::make_unique<QObject>();
    QPromise<int> afterOwner;
    afterOwner.start();
    onFailure(later.get(), afterOwner.future(), report);
    later.reset();
    afterOwner.setException(std::make_exception_ptr(FormatError(QStringLiteral("Prekasno."))));
    afterOwner.finish();
    ASSERT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }));
    // The wait above ends at the first report; the extra pumping lets unwanted ones arrive before
    // the exact comparison.
    pumpEvents();
    EXPECT_EQ(reported, QStringList{QStringLiteral("Prvo.")});
}

// The failure is rethrown at the co_await, so an ordinary catch inside the coroutine handles it
// and the chain ends with a normal result instead of a failed future.
TEST(AsyncTaskFailure, AFailureTheChainCatchesLetsItCarryOn) {
    QObject owner;
    QPromise<int> promise;
    promise.start();
    auto chain = [](QObject* owner, QFuture<int> future) -> AsyncTask<QString> {
        try {
            co_await whileAlive(owner, future);
        } catch (const FormatError& error) {
            co_return QStringLiteral("caught: ") + error.message();
        }
        co_return QStringLiteral("no failure");
    };
    AsyncTask<QString> task = chain(&owner, promise.future());
    promise.setException(std::make_exception_ptr(FormatError(QStringLiteral("Ne ide."))));
    promise.finish();
    EXPECT_EQ(resultOf(task.future()), QStringLiteral("caught: Ne ide."));
}

}  // namespace
