/*
 * Drives both ends of one in-process link that carries byte messages, and checks what reaches
 * handlers and reply callbacks. Sending only queues work; the tests then deliver it by running the
 * event loop or by calling deliverPending, so assertions about results come after that step.
 * Replies travel back through the same queue. Most tests record what happened in the fixture's
 * log, whose order is part of the expectation, while the lifetime tests watch a shared pointer
 * owned by the reply callback.
 */
#include "core/binary_messenger.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MessengerTest : public ::testing::Test {
protected:
    // Must stay declared before the two pointers, because members are initialised in declaration
    // order and both are obtained from it.
    MessengerLink link;
    BinaryMessenger* host = link.hostSide();
    BinaryMessenger* app = link.appSide();
    QStringList log;

    // A handler that logs every message and answers it with `reply` at once.
    BinaryMessageHandler echo(const QString& side, const QByteArray& reply = "ok") {
        // Side and reply are captured by value, so the handler stays valid after echo returns;
        // only the fixture itself is referenced through this.
        return [this, side, reply](const QByteArray& message, const BinaryReply& r) {
            log << side + ":" + QString::fromUtf8(message);
            r.send(reply);
        };
    }
    BinaryReplyCallback logReply(const QString& what) {
        return [this, what](const QByteArray& reply) { log << what + "=" + QString::fromUtf8(reply); };
    }
};

TEST_F(MessengerTest, DeliversEverythingFromTheEventLoopInSendOrder) {
    host->setMessageHandler("c", echo("host"));
    app->setMessageHandler("c", echo("app"));

    host->send("c", "1", logReply("reply1"));
    app->send("c", "2", logReply("reply2"));
    // Sent without a callback, so its "ok" answer leaves no trace: three messages and two logged
    // replies give the five entries expected below.
    host->send("c", "3");
    EXPECT_TRUE(log.isEmpty()) << "nothing may run inside send";

    ASSERT_TRUE(pumpUntil([&] { return !link.hasPending(); }));
    // The replies were queued behind the messages already waiting.
    EXPECT_EQ(log, QStringList({"app:1", "host:2", "app:3", "reply1=ok", "reply2=ok"}));
}

TEST_F(MessengerTest, AChannelWithoutHandlerAnswersEmpty) {
    bool replied = false;
    // Starts non-empty so that the final isEmpty check proves the callback really assigned an
    // empty answer.
    QByteArray reply = "not yet";
    host->send("nobody", "x", [&](const QByteArray& r) {
        replied = true;
        reply = r;
    });
    link.deliverPending();
    EXPECT_TRUE(replied);
    EXPECT_TRUE(reply.isEmpty());
}

TEST_F(MessengerTest, AReplyIsSentOnceEvenFromSeveralCopies) {
    BinaryReply kept;
    // Storing a copy keeps the call open after the handler returns, which is why no reply has been
    // counted after the first delivery.
    app->setMessageHandler("c", [&](const QByteArray&, const BinaryReply& r) { kept = r; });
    int replies = 0;
    host->send("c", "x", [&](const QByteArray&) { ++replies; });
    link.deliverPending();
    ASSERT_EQ(replies, 0);

    // Copies share one answered state: sending through this one makes the original refuse its own
    // send and report itself answered.
    const BinaryReply copy = kept;
    EXPECT_TRUE(copy.send("first"));
    EXPECT_FALSE(kept.send("second"));
    EXPECT_TRUE(kept.isAnswered());
    link.deliverPending();
    EXPECT_EQ(replies, 1);
}

TEST_F(MessengerTest, AnUnansweredReplyThatGoesAwaySendsNothingAndReleasesTheCallback) {
    std::optional<BinaryReply> kept;
    app->setMessageHandler("c", [&](const QByteArray&, const BinaryReply& r) { kept = r; });
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    bool called = false;
    // The move leaves the callback as sole owner of the integer, so the weak pointer expires
    // exactly when the callback is destroyed.
    host->send("c", "x", [&called, owned = std::move(owned)](const QByteArray&) { called = true; });
    link.deliverPending();
    ASSERT_FALSE(watch.expired());

    // Drops the last copy of the reply, after which the call can no longer be answered.
    kept.reset();
    link.deliverPending();
    EXPECT_FALSE(called);
    EXPECT_TRUE(watch.expired()) << "the waiting callback must not stay behind";
}

TEST_F(MessengerTest, AHandlerThatDropsTheReplyLeavesTheCallerWithoutAnswer) {
    app->setMessageHandler("c", [](const QByteArray&, const BinaryReply&) {});
    bool called = false;
    host->send("c", "x", [&](const QByteArray&) { called = true; });
    link.deliverPending();
    pumpEvents();
    EXPECT_FALSE(called);
}

TEST_F(MessengerTest, HandlersAreReplacedRemovedAndClearedOnlyByTheirOwner) {
    int ownerA = 0, ownerB = 0;
    // The integers are never read; only their addresses serve as owner identities.
    app->setMessageHandler("c", echo("A"), &ownerA);
    app->setMessageHandler("c", echo("B"), &ownerB);
    app->clearMessageHandler("c", &ownerA);  // no longer A's: stays
    host->send("c", "1");
    link.deliverPending();
    EXPECT_EQ(log, QStringList({"B:1"}));

    app->clearMessageHandler("c", &ownerB);
    EXPECT_FALSE(app->hasMessageHandler("c"));
    app->setMessageHandler("d", echo("D"));
    // Setting an empty handler counts as removal.
    app->setMessageHandler("d", {});
    EXPECT_FALSE(app->hasMessageHandler("d"));
}

TEST_F(MessengerTest, AHandlerMayRemoveItselfWhileRunning) {
    app->setMessageHandler("c", [&](const QByteArray& m, const BinaryReply& r) {
        log << QString::fromUtf8(m);
        // The reply object still works after the removal, so "1" gets "done". Message "2" was
        // already queued but finds no handler, and its callback logs an empty answer, "r=".
        app->setMessageHandler("c", {});
        r.send("done");
    });
    host->send("c", "1", logReply("r"));
    host->send("c", "2", logReply("r"));
    link.deliverPending();
    EXPECT_EQ(log, QStringList({"1", "r=done", "r="}));
}

TEST(MessengerLinkLifetime, DestroyingTheLinkDropsQueuedWorkAndWaitingCallbacks) {
    // Declared outside the inner scope so that the reply outlives the link it came from and can be
    // tried afterwards.
    BinaryReply kept;
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    bool called = false;
    {
        MessengerLink link;
        link.appSide()->setMessageHandler("c", [&](const QByteArray&, const BinaryReply& r) { kept = r; });
        link.hostSide()->send("c", "x", [&called, owned = std::move(owned)](const QByteArray&) { called = true; });
        // Delivers the first call only as far as the handler, which keeps the reply; its callback
        // is therefore still waiting when the link is destroyed.
        link.deliverPending();
        link.hostSide()->send("c", "queued, never delivered");
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(kept.send("late")) << "answering after the link is gone does nothing";
    pumpEvents();
    EXPECT_FALSE(called);
}

}  // namespace
