/*
 * Gives small jobs to a SerialWorker and checks, through their futures and shared counters, that
 * they run one after another away from the main thread, hand back results or exceptions, and are
 * finished before the worker is gone.
 */
#include "data/store/serial_worker.h"
#include "domain/format_error.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(SerialWorkerTest, RunsJobsOneAtATimeInOrderOffTheCallingThread) {
    SerialWorker worker;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    QList<QFuture<int>> futures;
    for (int i = 0; i < 40; ++i) {
        futures.append(worker.run([&, i] {
            // fetch_add returns the count before this job, so anything but 0 means another job is
            // still inside.
            if (running.fetch_add(1) != 0) overlapped = true;
            // Jobs 0, 7, 14 and so on are slow, which gives a parallel runner the chance to
            // overtake them.
            if (i % 7 == 0) QThread::msleep(2);
            // The vector has no lock: it relies on the jobs not overlapping, and the test reads it
            // after every future has finished.
            order.push_back(i);
            running.fetch_sub(1);
            EXPECT_NE(QThread::currentThread(), qApp->thread());
            return i * i;
        }));
    }
    // Waiting on a later job while earlier ones are queued must not run it early.
    EXPECT_EQ(futures.last().result(), 39 * 39);
    for (int i = 0; i < futures.size(); ++i) EXPECT_EQ(futures[i].result(), i * i);
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialWorkerTest, ExceptionsReachTheCallerUnchangedAndLaterJobsStillRun) {
    SerialWorker worker;
    QFuture<void> failing = worker.run([] { throw FormatError(QStringLiteral("Neispravan identifikator.")); });
    QFuture<QString> after = worker.run([] { return QStringLiteral("dalje"); });
    try {
        failing.waitForFinished();
        FAIL() << "no exception";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Neispravan identifikator."));
    }
    EXPECT_EQ(after.result(), QStringLiteral("dalje"));
}

TEST(SerialWorkerTest, DestructionWaitsForGivenJobs) {
    std::atomic<int> done{0};
    {
        SerialWorker worker;
        // The futures are dropped at once, so the waiting is left to the worker's destructor at
        // the end of the block.
        for (int i = 0; i < 5; ++i) worker.run([&] {
            QThread::msleep(5);
            ++done;
        });
    }
    EXPECT_EQ(done.load(), 5);
}

}  // namespace
