/*
 * Checks named method calls layered over the byte messenger, with a channel object on each side of
 * one link. A call is encoded, queued and handed to the other side's handler, and its answer
 * returns as a success, an error or "not implemented". Callers receive that either through three
 * callbacks, collected here as text lines, or through a future that must be pumped to completion.
 * The remaining tests cover what happens when channels, handlers or the link disappear, and when
 * the bytes are malformed.
 */
#include "core/method_channel.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// What a caller heard back, as one line.
struct Heard {
    // Holds one line per callback run, so comparing the whole list also catches a second answer to
    // the same call.
    QStringList lines;
    MethodResultCallbacks callbacks() {
        // The callbacks point back at this object, so it has to outlive every call they are passed
        // to.
        return {[this](const EncodableValue& v) { lines << "success " + v.debugString(); },
                [this](const ChannelError& e) { lines << "error " + e.code() + " " + e.messageText(); },
                [this] { lines << "not implemented"; }};
    }
};

class MethodChannelTest : public ::testing::Test {
protected:
    // Declared before the channels, so it is built first and destroyed after both of them.
    MessengerLink link;
    MethodChannel hostChannel{link.hostSide(), "skribbets/test"};
    MethodChannel appChannel{link.appSide(), "skribbets/test"};

    // Suits handlers that answer before returning: one deliverPending then carries the call and
    // its reply. The collector is local, so a handler that keeps its result for later needs a
    // collector in the test body instead.
    QStringList call(const QString& method, const EncodableValue& arguments = {}) {
        Heard heard;
        appChannel.invokeMethod(method, arguments, heard.callbacks());
        link.deliverPending();
        return heard.lines;
    }
};

TEST_F(MethodChannelTest, AnswersReachExactlyOneCallback) {
    hostChannel.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
        if (call.method == "echo") result.success(call.arguments);
        else if (call.method == "fail") result.error("share_busy", QStringLiteral("Prilog se već priprema."));
        else result.notImplemented();
    });
    // The expected text shows the integer still marked as 32-bit after the round trip through
    // encoding.
    EXPECT_EQ(call("echo", EncodableValue(EncodableList{1, "a"})), QStringList({"success [1i32, \"a\"]"}));
    EXPECT_EQ(call("fail"), QStringList({"error share_busy Prilog se već priprema."}));
    EXPECT_EQ(call("other"), QStringList({"not implemented"}));
}

TEST_F(MethodChannelTest, TheFirstAnswerCounts) {
    MethodResult kept;
    hostChannel.setMethodCallHandler([&](const MethodCall&, const MethodResult& result) { kept = result; });
    // Lives in the test body because the answer is sent only after the first delivery, when the
    // helper's own collector would already be gone.
    Heard heard;
    appChannel.invokeMethod("m", {}, heard.callbacks());
    link.deliverPending();
    EXPECT_TRUE(kept.success(1));
    EXPECT_FALSE(kept.error("late"));
    EXPECT_FALSE(kept.notImplemented());
    link.deliverPending();
    EXPECT_EQ(heard.lines, QStringList({"success 1i32"}));
}

TEST_F(MethodChannelTest, DestroyingAChannelRemovesItsHandler) {
    auto channel = std::make_unique<MethodChannel>(link.hostSide(), "skribbets/other");
    channel->setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success(); });
    MethodChannel caller(link.appSide(), "skribbets/other");
    Heard heard;
    caller.invokeMethod("m", {}, heard.callbacks());
    link.deliverPending();
    // Destroying the channel takes its handler away, so the second call gets the messenger's empty
    // reply, which the caller's channel reports as "not implemented".
    channel.reset();
    caller.invokeMethod("m", {}, heard.callbacks());
    link.deliverPending();
    EXPECT_EQ(heard.lines, QStringList({"success null", "not implemented"}));
}

TEST_F(MethodChannelTest, AnOlderChannelObjectLeavesTheNewerHandlerInPlace) {
    auto older = std::make_unique<MethodChannel>(link.hostSide(), "skribbets/test");
    older->setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success("older"); });
    // Same side and same name, so this registration replaces the older one. When the older object
    // is destroyed it must recognise that the current handler is not its own.
    hostChannel.setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success("newer"); });
    older.reset();
    EXPECT_EQ(call("m"), QStringList({"success \"newer\""}));
}

TEST_F(MethodChannelTest, RepliesToADestroyedChannelAreDropped) {
    hostChannel.setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success(); });
    Heard heard;
    {
        MethodChannel shortLived(link.appSide(), "skribbets/test");
        // Nothing is delivered before the channel goes out of scope, so both the call and its
        // answer travel after the caller has gone.
        shortLived.invokeMethod("m", {}, heard.callbacks());
    }
    link.deliverPending();
    EXPECT_TRUE(heard.lines.isEmpty());
}

TEST_F(MethodChannelTest, MalformedCallsAndRepliesAreReportedNotCrashed) {
    // A call that is no method call is answered as not implemented, the handler never runs.
    bool handled = false;
    hostChannel.setMethodCallHandler([&](const MethodCall&, const MethodResult& r) {
        handled = true;
        r.success();
    });
    QByteArray reply = "none";
    // Goes through the messenger directly, because a method channel would encode a well-formed
    // call.
    link.appSide()->send("skribbets/test", QByteArray::fromHex("0301000000"), [&](const QByteArray& r) { reply = r; });
    link.deliverPending();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(reply.isEmpty());

    // A reply that is no envelope reaches the caller as an error.
    link.hostSide()->setMessageHandler("skribbets/raw",
                                       [](const QByteArray&, const BinaryReply& r) { r.send("\x05garbage"); });
    // The peer is a plain messenger handler rather than a channel, so the reply bytes reach this
    // channel's decoder unchanged.
    MethodChannel raw(link.appSide(), "skribbets/raw");
    Heard heard;
    raw.invokeMethod("m", {}, heard.callbacks());
    link.deliverPending();
    // Fatal on purpose, since the next check indexes the first line.
    ASSERT_EQ(heard.lines.size(), 1);
    EXPECT_TRUE(heard.lines[0].startsWith("error invalid_reply")) << heard.lines[0].toStdString();
}

TEST_F(MethodChannelTest, AnExceptionInTheHandlerAnswersTheOpenCall) {
    // The exception is caught on the handler's side and becomes an error answer carrying its
    // what() text, so the caller isn't left waiting.
    hostChannel.setMethodCallHandler([](const MethodCall&, const MethodResult&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(call("m"), QStringList({"error internal_error boom"}));
}

TEST_F(MethodChannelTest, InvokeAsFuture) {
    hostChannel.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
        if (call.method == "ok") result.success(7LL);
        else if (call.method == "fail") result.error("recording_failed", QStringLiteral("Snimka je prekratka ili nije uspjela."), 1);
        else result.notImplemented();
    });

    QFuture<EncodableValue> ok = appChannel.invoke("ok");
    // Messages move on this thread, so the event loop has to run before the result is read;
    // blocking on the future first would hold up its own delivery.
    ASSERT_TRUE(pumpUntilFinished(ok));
    EXPECT_EQ(ok.result(), EncodableValue(7LL));

    QFuture<EncodableValue> fail = appChannel.invoke("fail");
    ASSERT_TRUE(pumpUntilFinished(fail));
    try {
        // The future is already finished, so this doesn't wait: it rethrows the stored exception,
        // here with code, message and details intact.
        fail.waitForFinished();
        ADD_FAILURE() << "no exception";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "recording_failed");
        EXPECT_EQ(e.message(), QStringLiteral("Snimka je prekratka ili nije uspjela."));
        EXPECT_EQ(e.details(), EncodableValue(1));
    }

    QFuture<EncodableValue> missing = appChannel.invoke("missing");
    ASSERT_TRUE(pumpUntilFinished(missing));
    EXPECT_THROW(missing.waitForFinished(), NotImplementedError);
}

TEST(MethodChannelFuture, IsCancelledWhenTheCallCanNeverBeAnswered) {
    // Held by pointer so the test can destroy the link while both channels still exist.
    auto link = std::make_unique<MessengerLink>();
    MethodChannel host(link->hostSide(), "skribbets/test");
    host.setMethodCallHandler([](const MethodCall&, const MethodResult&) {});  // never answers
    MethodChannel app(link->appSide(), "skribbets/test");
    QFuture<EncodableValue> dropped = app.invoke("m");
    // The handler returns without keeping the result, so its last copy disappears and the future
    // is cancelled instead of staying unfinished.
    link->deliverPending();
    EXPECT_TRUE(dropped.isCanceled());

    // Not delivered this time: the call is still queued when the link is destroyed, and that too
    // must cancel the future.
    QFuture<EncodableValue> pending = app.invoke("m");
    link.reset();
    EXPECT_TRUE(pending.isCanceled());
    EXPECT_TRUE(app.invoke("m").isCanceled()) << "a channel whose messenger is gone";
}

}  // namespace
