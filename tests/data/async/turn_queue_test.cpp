/*
 * Drives coroutine steps through a TurnQueue to show that one holder runs at a time and the rest
 * wait in the order they asked. A step keeps its Turn as a local, so its place is given up when
 * the coroutine ends, fails or is dropped with its owner. The tests end the work by hand through
 * promises and pump events until the next step has started.
 */
#include "data/async/async_task.h"
#include "data/async/turn_queue.h"

#include "support/pump_events.h"

#include <QObject>
#include <QPromise>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A step that takes its turn, notes that it started and holds the turn until `work` ends.
AsyncTask<void> step(QObject* owner, TurnQueue* queue, QString name, QFuture<void> work, QStringList* started) {
    // Lives in the coroutine frame until the body is left by whatever route; its destruction
    // passes the turn on, so a step needs no release call.
    const TurnQueue::Turn turn = queue->take();
    const QFuture<void> ours = turn.ready();
    co_await whileAlive(owner, ours);
    started->append(name);
    co_await whileAlive(owner, work);
}

struct Work {
    std::unique_ptr<QPromise<void>> promise = std::make_unique<QPromise<void>>();
    Work() { promise->start(); }
    QFuture<void> future() const { return promise->future(); }
    void finish() { promise->finish(); }
    // Destroying a started, unfinished promise cancels its future, so the step waiting on it sees
    // a failure. The pointer is null afterwards: call nothing else on this object.
    void drop() { promise.reset(); }
};

TEST(TurnQueueTest, StepsGoOneAtATimeInTheOrderTheyAsked) {
    QObject owner;
    TurnQueue queue;
    QStringList started;
    Work a, b, c;
    step(&owner, &queue, "a", a.future(), &started);
    step(&owner, &queue, "b", b.future(), &started);
    step(&owner, &queue, "c", c.future(), &started);
    pumpEvents();
    EXPECT_EQ(started, QStringList({"a"}));
    EXPECT_TRUE(queue.busy());
    EXPECT_EQ(queue.waiting(), 2);

    // However a step ends, the next one goes: a failure (here a drop thrown as one) too.
    a.drop();
    ASSERT_TRUE(pumpUntil([&] { return started.size() == 2; }));
    pumpEvents();
    EXPECT_EQ(started, QStringList({"a", "b"}));
    EXPECT_EQ(queue.waiting(), 1);
    b.finish();
    ASSERT_TRUE(pumpUntil([&] { return started.size() == 3; }));
    EXPECT_EQ(started, QStringList({"a", "b", "c"}));
    c.finish();
    ASSERT_TRUE(pumpUntil([&] { return !queue.busy(); }));
    EXPECT_EQ(queue.waiting(), 0);
}

TEST(TurnQueueTest, AStepDroppedWhileWaitingGivesUpItsPlace) {
    QObject owner;
    auto leaving = std::make_unique<QObject>();
    TurnQueue queue;
    QStringList started;
    Work a, b, c;
    step(&owner, &queue, "a", a.future(), &started);
    step(leaving.get(), &queue, "b", b.future(), &started);
    step(&owner, &queue, "c", c.future(), &started);
    pumpEvents();
    leaving.reset();
    // Checked before any more events run: destroying the owner is enough to take the count from 2
    // to 1.
    EXPECT_EQ(queue.waiting(), 1);
    a.finish();
    ASSERT_TRUE(pumpUntil([&] { return started.size() == 2; }));
    EXPECT_EQ(started, QStringList({"a", "c"}));
    c.finish();
    ASSERT_TRUE(pumpUntil([&] { return !queue.busy(); }));
}

TEST(TurnQueueTest, TheFirstTurnIsReadyAtOnce) {
    TurnQueue queue;
    EXPECT_FALSE(queue.busy());
    {
        const TurnQueue::Turn first = queue.take();
        EXPECT_TRUE(first.ready().isFinished());
        const TurnQueue::Turn second = queue.take();
        EXPECT_FALSE(second.ready().isFinished());
        EXPECT_EQ(queue.waiting(), 1);
    }
    // Locals die in reverse order, so the waiting turn leaves before the holder does.
    EXPECT_FALSE(queue.busy());
}

}  // namespace
