/*
 * Checks how AudioProcessor measures and cuts sound clips, with FakeMediaHost playing the platform
 * side of the skribbets/audio_processing channel. Requests enter one queue behind static
 * functions. The tests hold or script the host's replies, pump the event loop until a future ends,
 * then compare the result with the calls the host recorded. Host and queue outlive a single test,
 * so the fixture settles outstanding calls before it clears the host. Between them the tests cover
 * call order, reuse of an answer per buffer, clips read from a file, and refusal of bad input or
 * bad replies.
 */
#include "data/ports/audio_processor.h"
#include "domain/format_error.h"
#include "support/fake_media_host.h"
#include "support/memory_deck_file.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

namespace {

class AudioProcessorTest : public ::testing::Test {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    const QString wavType = QStringLiteral("audio/wav");
    void SetUp() override { host.reset(); }
    // The order matters: held calls are answered first, the pump then delivers those replies, and
    // the host is cleared last. A call left open would keep the shared queue occupied when the
    // next test starts.
    void TearDown() override {
        host.answerAll();
        pumpEvents();
        host.reset();
    }
    // Counts what reached the host, not what the tests asked for, so a queued request or one
    // answered from memory does not show up here.
    int inspects() const { return int(host.callsOf("skribbets/audio_processing", "inspect").size()); }
    int processes() const { return int(host.callsOf("skribbets/audio_processing", "process").size()); }

    // Folds the outcome into one string: empty for success, "<pending>" if the future did not end
    // in time, the bare message for a FormatError, and "code: text" for a ChannelError. A
    // cancelled future also gives the empty string, because waiting on it throws nothing.
    template <typename T>
    static QString failureOf(QFuture<T> future) {
        if (!pumpUntilFinished(future)) return QStringLiteral("<pending>");
        try {
            future.waitForFinished();
        } catch (const FormatError& e) {
            return e.message();
        } catch (const ChannelError& e) {
            return e.code() + QStringLiteral(": ") + e.messageText();
        }
        return QString();
    }
};

TEST_F(AudioProcessorTest, CallsLeaveOneAtATimeInOrder) {
    host.holdProcessing = true;
    const SharedBytes a(FakeMediaHost::wav(1000)), b(FakeMediaHost::wav(2000)), c(FakeMediaHost::wav(3000));
    QFuture<AudioInfo> fa = AudioProcessor::inspect(a, wavType);
    QFuture<AudioInfo> fb = AudioProcessor::inspect(b, wavType);
    QFuture<AudioInfo> fc = AudioProcessor::inspect(c, wavType);
    // The first wait ends as soon as one call is held. The extra pump after it gives a second
    // call, sent too early, the chance to arrive and fail the check.
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    pumpEvents();
    // The host would refuse a second job with "busy": none reaches it.
    ASSERT_EQ(host.held.size(), 1);
    EXPECT_EQ(inspects(), 1);
    // The call in flight is not counted as pending: of three requests one is with the host, which
    // leaves 2.
    EXPECT_EQ(AudioProcessor::pendingCalls(), 2);

    // The held reply takes its outcome when it is answered, not when the call arrived. Setting the
    // failure now therefore hits a, and clearing it before the next answer lets b succeed.
    host.inspectFailure = QStringLiteral("Zvučni zapis nije moguće pripremiti.");
    host.answer();  // the first fails; the queue goes on
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1 && inspects() == 2; }));
    EXPECT_EQ(failureOf(fa), QStringLiteral("audio_processing_failed: Zvučni zapis nije moguće pripremiti."));
    host.inspectFailure.reset();
    host.answer();
    ASSERT_TRUE(pumpUntil([&] { return inspects() == 3; }));
    host.answer();
    ASSERT_TRUE(pumpUntilFinished(fc));
    // Waiting for c is enough: the queue runs in order, so b has ended by then and result() does
    // not block.
    EXPECT_EQ(fb.result().durationMs, 2000);
    EXPECT_EQ(fc.result().durationMs, 3000);
    const auto sent = host.callsOf("skribbets/audio_processing", "inspect");
    // The byte comparison proves the order: entry 0 was a, so entries 1 and 2 must carry b and c.
    // Matching durations alone would not show when each was sent.
    EXPECT_EQ(*sent[1].arguments.member("bytes")->bytes(), b.bytes());
    EXPECT_EQ(*sent[2].arguments.member("bytes")->bytes(), c.bytes());
    EXPECT_FALSE(AudioProcessor::callInFlight());
}

TEST_F(AudioProcessorTest, ACallDroppedUnansweredEndsCancelledAndTheNextOneGoes) {
    host.holdProcessing = true;
    const SharedBytes a(FakeMediaHost::wav(1000)), b(FakeMediaHost::wav(2000));
    QFuture<AudioInfo> fa = AudioProcessor::inspect(a, wavType);
    QFuture<AudioInfo> fb = AudioProcessor::inspect(b, wavType);
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // Dropping the kept reply destroys it unanswered. The processor has to notice this by itself,
    // or a would stay open and b would wait behind it for good.
    host.held.removeFirst();  // the link goes away without a reply
    ASSERT_TRUE(pumpUntilFinished(fa));
    // Cancelled means finished with neither a result nor an exception. Callers must check
    // isCanceled() or the result count before they call result().
    EXPECT_TRUE(fa.isCanceled());
    EXPECT_EQ(fa.resultCount(), 0);
    EXPECT_NO_THROW(fa.waitForFinished()) << "a dropped call is no failure";
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    host.answer();
    ASSERT_TRUE(pumpUntilFinished(fb));
    EXPECT_EQ(fb.result().durationMs, 2000);
    // The dropped inspection is asked for again.
    host.holdProcessing = false;
    // A cancelled inspection is not remembered for its buffer, so a goes to the host again. The
    // calls add up to 3: a, b and a once more.
    QFuture<AudioInfo> again = AudioProcessor::inspect(a, wavType);
    ASSERT_TRUE(pumpUntilFinished(again));
    EXPECT_EQ(again.result().durationMs, 1000);
    EXPECT_EQ(inspects(), 3);
}

TEST_F(AudioProcessorTest, AStoredClipIsReadOffTheUiThreadAndKeepsItsPlaceInTheQueue) {
    // The gate keeps the file read blocked until open(), and it must be attached to the file
    // before inspect starts the read. That freezes the moment when the first clip holds the queue
    // but has no bytes yet.
    Gate reading;
    auto file = std::make_shared<MemoryDeckFile>(FakeMediaHost::wav(1200));
    file->hold = &reading;
    const SharedBytes stored = MemoryDeckFile::whole(file), inMemory(FakeMediaHost::wav(2400));
    QFuture<AudioInfo> first = AudioProcessor::inspect(stored, wavType);
    QFuture<AudioInfo> second = AudioProcessor::inspect(inMemory, wavType);
    pumpEvents();
    // The stored clip is still being read: nothing overtakes it.
    EXPECT_EQ(inspects(), 0);
    // The slot is taken from the start of the file read, not from the host call. This is why the
    // in-memory clip behind it waits although the host is idle.
    EXPECT_TRUE(AudioProcessor::callInFlight());
    reading.open();
    ASSERT_TRUE(pumpUntilFinished(second));
    EXPECT_EQ(first.result().durationMs, 1200);
    EXPECT_EQ(second.result().durationMs, 2400);
    const auto sent = host.callsOf("skribbets/audio_processing", "inspect");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(*sent[0].arguments.member("bytes")->bytes(), file->bytes);
    EXPECT_EQ(*sent[1].arguments.member("bytes")->bytes(), inMemory.bytes());
    EXPECT_FALSE(file->readOnUiThread) << "the UI thread waited for the disk";
    EXPECT_EQ(file->reads, 1) << "the type is known from the leading bytes, without a read";
}

TEST_F(AudioProcessorTest, OneInspectionPerBufferAndAFailureIsForgotten) {
    const SharedBytes clip(FakeMediaHost::wav(1500));
    QFuture<AudioInfo> first = AudioProcessor::inspect(clip, wavType);
    QFuture<AudioInfo> second = AudioProcessor::inspect(clip, wavType);
    ASSERT_TRUE(pumpUntilFinished(second));
    EXPECT_EQ(first.result().durationMs, 1500);
    // Both requests came before any reply, so the second shares the running inspection instead of
    // queuing its own.
    EXPECT_EQ(inspects(), 1);
    // Equal content in another buffer is another clip.
    const SharedBytes copy(QByteArray(clip.bytes().constData(), clip.size()));
    ASSERT_TRUE(pumpUntilFinished(AudioProcessor::inspect(copy, wavType)));
    EXPECT_EQ(inspects(), 2);

    const SharedBytes broken(FakeMediaHost::wav(700));
    host.inspectFailure = QStringLiteral("Trajanje zvučnog zapisa nije valjano.");
    EXPECT_EQ(failureOf(AudioProcessor::inspect(broken, wavType)),
              QStringLiteral("audio_processing_failed: Trajanje zvučnog zapisa nije valjano."));
    host.inspectFailure.reset();
    QFuture<AudioInfo> retry = AudioProcessor::inspect(broken, wavType);
    ASSERT_TRUE(pumpUntilFinished(retry));
    EXPECT_EQ(retry.result().durationMs, 700);
    // Four calls in all: clip, copy, the failed try of broken and its retry. Had the failure been
    // remembered, the retry would have thrown and the count would be 3.
    EXPECT_EQ(inspects(), 4);
}

TEST_F(AudioProcessorTest, ABufferMadeAfterAnotherWentAwayIsAskedAfresh) {
    // Each clip dies at the end of its pass. A duration remembered by address alone could then be
    // handed to a new buffer at the same place; the lengths 1000 to 1019 differ so that such a
    // mix-up shows.
    for (int i = 0; i < 20; ++i) {
        // Same size each time, so the allocator is likely to hand out a freed address again.
        const SharedBytes clip(FakeMediaHost::wav(1000 + i));
        QFuture<AudioInfo> info = AudioProcessor::inspect(clip, wavType);
        ASSERT_TRUE(pumpUntilFinished(info));
        EXPECT_EQ(info.result().durationMs, 1000 + i);
    }
    EXPECT_EQ(inspects(), 20);
}

// The declared type and the leading bytes must agree. First real WAV data is declared as
// audio/mpeg, then plain text as audio/wav; both fail with the same message before a host call is
// made.
TEST_F(AudioProcessorTest, WrongTypeIsRefusedWithoutTheHost) {
    EXPECT_EQ(failureOf(AudioProcessor::inspect(SharedBytes(FakeMediaHost::wav(100)), QStringLiteral("audio/mpeg"))),
              QStringLiteral("Neispravan zvučni zapis."));
    EXPECT_EQ(failureOf(AudioProcessor::inspect(SharedBytes(QByteArray("not audio at all")), wavType)),
              QStringLiteral("Neispravan zvučni zapis."));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(AudioProcessorTest, KeptClipIsTheSameBufferWithoutAHostCall) {
    const SharedBytes clip(FakeMediaHost::wav(9000));
    // The clip is kept when the quality is original and the range 0 to 9000 covers the full 9000
    // ms. The result shares the caller's buffer instead of copying it.
    QFuture<CardSide> kept = AudioProcessor::process(clip, wavType, AudioInfo{9000}, AudioQuality::original, 0, 9000);
    ASSERT_TRUE(pumpUntilFinished(kept));
    const CardSide side = kept.result();
    EXPECT_TRUE(side.audio.sameBuffer(clip));
    EXPECT_EQ(side.audioType, wavType);
    EXPECT_TRUE(side.text.isEmpty());
    EXPECT_FALSE(side.image);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(AudioProcessorTest, TrimmedRangeIsReencodedAndItsDurationSeeded) {
    const SharedBytes clip(FakeMediaHost::wav(9000));
    QFuture<CardSide> trimmed = AudioProcessor::process(clip, wavType, AudioInfo{9000}, AudioQuality::music, 1000, 6000);
    ASSERT_TRUE(pumpUntilFinished(trimmed));
    const CardSide side = trimmed.result();
    EXPECT_EQ(side.audioType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(side.audio.bytes(), FakeMediaHost::m4a());
    ASSERT_EQ(processes(), 1);
    const EncodableValue& sent = host.calls.last().arguments;
    // The exact size makes an added or lost argument fail here. The start is checked as Int64 by
    // type as well, since toInteger() alone would not tell the integer widths apart.
    EXPECT_EQ(sent.map()->size(), 5u);
    EXPECT_EQ(*sent.member("profile")->string(), QStringLiteral("music"));
    EXPECT_EQ(sent.member("startMs")->type(), EncodableValue::Type::Int64);
    EXPECT_EQ(sent.member("startMs")->toInteger(), 1000);
    EXPECT_EQ(sent.member("endMs")->toInteger(), 6000);
    EXPECT_EQ(*sent.member("mime")->string(), wavType);

    // The new clip's duration is already known from processing: 6000 - 1000 = 5000 ms. Inspecting
    // it is answered without the host, hence zero inspect calls.
    QFuture<AudioInfo> info = AudioProcessor::inspect(side.audio, QStringLiteral("audio/mp4"));
    ASSERT_TRUE(pumpUntilFinished(info));
    EXPECT_EQ(info.result().durationMs, 5000);
    EXPECT_EQ(inspects(), 0);
}

TEST_F(AudioProcessorTest, AStoredClipIsKeptUnreadOrReadOnceOffTheUiThreadToBeTrimmed) {
    struct Case {
        const char* name;
        AudioQuality quality;
        qint64 startMs, endMs;
        int reads;  // of the clip's file
    };
    const Case cases[] = {
        {"kept whole", AudioQuality::original, 0, 9000, 0},
        {"trimmed", AudioQuality::speech, 1000, 6000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below are per case, so calls of the previous case have to go first.
        host.reset();
        auto file = std::make_shared<MemoryDeckFile>(FakeMediaHost::wav(9000));
        const SharedBytes stored = MemoryDeckFile::whole(file);
        QFuture<CardSide> done =
            AudioProcessor::process(stored, wavType, AudioInfo{9000}, c.quality, c.startMs, c.endMs);
        ASSERT_TRUE(pumpUntilFinished(done));
        EXPECT_EQ(file->reads, c.reads);
        EXPECT_FALSE(file->readOnUiThread) << "the UI thread waited for the disk";
        // A kept clip stays a reference to its file and is not read at all. A trimmed one is read
        // once, because the host needs the bytes themselves.
        if (c.reads == 0) {
            EXPECT_TRUE(done.result().audio.sameBuffer(stored));
            EXPECT_TRUE(host.calls.isEmpty());
        } else {
            ASSERT_EQ(processes(), 1);
            EXPECT_EQ(*host.calls.last().arguments.member("bytes")->bytes(), file->bytes);
            EXPECT_EQ(host.calls.last().arguments.member("startMs")->toInteger(), c.startMs);
            EXPECT_EQ(done.result().audioType, QStringLiteral("audio/mp4"));
        }
    }
}

TEST_F(AudioProcessorTest, HostResultsAreChecked) {
    const SharedBytes clip(FakeMediaHost::wav(9000));
    // Asks for 0 to 5000 ms, so 5000 is the duration that the scripted replies are measured
    // against.
    auto run = [&] {
        return failureOf(AudioProcessor::process(clip, wavType, AudioInfo{9000}, AudioQuality::speech, 0, 5000));
    };
    // The first three replies break the audio itself: a type other than audio/mp4, WAV bytes
    // declared as audio/mp4, and bare bytes where a map is expected. They share one message.
    host.processReply = [](qint64, qint64) {
        return EncodableValue(EncodableMap{{"bytes", FakeMediaHost::m4a()}, {"mime", "audio/mpeg"}, {"durationMs", 5000}});
    };
    EXPECT_EQ(run(), QStringLiteral("Obrađeni zvuk nije valjan ili prelazi 10 MB."));
    host.processReply = [](qint64, qint64) {
        return EncodableValue(EncodableMap{{"bytes", FakeMediaHost::wav(10)}, {"mime", "audio/mp4"}, {"durationMs", 5000}});
    };
    EXPECT_EQ(run(), QStringLiteral("Obrađeni zvuk nije valjan ili prelazi 10 MB."));
    host.processReply = [](qint64, qint64) { return EncodableValue(FakeMediaHost::m4a()); };
    EXPECT_EQ(run(), QStringLiteral("Obrađeni zvuk nije valjan ili prelazi 10 MB."));
    host.processReply = [](qint64, qint64) {
        return EncodableValue(EncodableMap{{"bytes", FakeMediaHost::m4a()}, {"mime", "audio/mp4"}});
    };
    EXPECT_EQ(run(), QStringLiteral("Trajanje zvuka nije dostupno."));
    // The bound is inclusive: 6501 is 1501 ms over the requested 5000 and is refused, while 6500
    // is exactly 1500 over and passes.
    host.processReply = [](qint64, qint64) {
        return EncodableValue(EncodableMap{{"bytes", FakeMediaHost::m4a()}, {"mime", "audio/mp4"}, {"durationMs", 6501}});
    };
    EXPECT_EQ(run(), QStringLiteral("Obrađeni zvuk nema očekivano trajanje."));
    host.processReply = [](qint64, qint64) {
        return EncodableValue(EncodableMap{{"bytes", FakeMediaHost::m4a()}, {"mime", "audio/mp4"}, {"durationMs", 6500}});
    };
    EXPECT_EQ(run(), QString());
    host.processReply = nullptr;
    // The same request has just succeeded, yet it fails now, so a processed result is not reused
    // for a later identical call.
    host.processFailure = QStringLiteral("Ovaj zvučni zapis nije moguće obraditi. Pokušaj s drugim formatom.");
    EXPECT_EQ(run(), QStringLiteral("audio_processing_failed: Ovaj zvučni zapis nije moguće obraditi. Pokušaj s drugim formatom."));
}

}  // namespace
