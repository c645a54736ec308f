/*
 * Checks how recordings, durations and errors cross the method channel between the app's audio
 * ports and the host. Two table tests feed encodable values straight into the decoders and flatten
 * value or refusal into one string. The fixture tests drive the shared ports of PlatformPorts
 * against a single FakeMediaHost: a call hands back an unfinished future, the host answers once
 * the event loop is pumped, and the test then reads the result or the stored exception. One test
 * runs the other way and calls the recorder port from the host's end.
 */
#include "channels/audio.h"
#include "channels/recorder.h"
#include "data/ports/audio_info.h"
#include "data/ports/method_channel_audio_recorder_port.h"
#include "data/ports/platform_ports.h"
#include "domain/format_error.h"
#include "support/fake_media_host.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

namespace {

// What a decode gave: the type and bytes, or the sentence it refused with.
QString decoded(const EncodableValue& value) {
    // Only FormatError becomes text. An exception of another type leaves this function and fails
    // the test, so a refusal of the wrong kind cannot pass as the expected sentence.
    try {
        const RecordedAudio audio = MethodChannelAudioRecorderPort::decode(value);
        return audio.mime + QLatin1Char(' ') + QString::fromLatin1(audio.bytes.bytes());
    } catch (const FormatError& e) {
        return e.message();
    }
}

// Two shapes are accepted: bare bytes, or a map with bytes and a text type. Bare bytes get a fixed
// type even when they look like a WAVE file, so the content is not inspected.
TEST(RecordedAudioDecode, BareBytesMapsAndRefusals) {
    const QString refused = QStringLiteral("Platforma je vratila neispravnu snimku.");
    struct Case {
        const char* name;
        EncodableValue value;
        QString expected;
    };
    // The map rows reuse this one valid value, so each refusal comes from the entry beside it or
    // from the wrapping. The list row holds the same good bytes and is still refused.
    const EncodableValue bytes(QByteArray("RIFF"));
    const Case cases[] = {
        {"bare bytes are mp4 whatever they hold", EncodableValue(QByteArray("RIFFxxxxWAVE")),
         QStringLiteral("audio/mp4 RIFFxxxxWAVE")},
        {"map of bytes and type", EncodableMap{{"bytes", bytes}, {"mime", "audio/wav"}}, QStringLiteral("audio/wav RIFF")},
        {"extra keys ignored", EncodableMap{{"bytes", bytes}, {"mime", "audio/wav"}, {"bitrate", 96000}},
         QStringLiteral("audio/wav RIFF")},
        {"no type", EncodableMap{{"bytes", bytes}}, refused},
        {"type as a number", EncodableMap{{"bytes", bytes}, {"mime", 7}}, refused},
        {"bytes as text", EncodableMap{{"bytes", "RIFF"}, {"mime", "audio/wav"}}, refused},
        {"null", EncodableValue(), refused},
        {"list", EncodableList{bytes}, refused},
        {"number", EncodableValue(44), refused},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row name in the message tells
    // which one failed.
    for (const Case& c : cases) EXPECT_EQ(decoded(c.value), c.expected) << c.name;
}

// The two sentences separate two faults: an absent or non-integer duration is "not available",
// while an integer outside 1 to 21,600,000 ms is "invalid". The upper bound is six hours, 6 *
// 3,600,000, and is itself accepted; one millisecond more is not.
TEST(AudioInfoDecode, IntegerDurationInRange) {
    const QString missing = QStringLiteral("Trajanje zvuka nije dostupno.");
    const QString invalid = QStringLiteral("Neispravno trajanje zvuka.");
    struct Case {
        const char* name;
        EncodableValue value;
        QString expected;
    };
    // Both integer widths must decode. The double 1500.0 is refused although it is a whole number,
    // so nothing is rounded or converted. The huge value, 2^40 = 1,099,511,627,776, does not fit
    // in 32 bits and must still end as out of range.
    const Case cases[] = {
        {"int32", EncodableMap{{"durationMs", 1500}, {"bitrate", 96000}}, QStringLiteral("1500")},
        {"int64 at six hours", EncodableMap{{"durationMs", qint64(21'600'000)}}, QStringLiteral("21600000")},
        {"one millisecond", EncodableMap{{"durationMs", 1}}, QStringLiteral("1")},
        {"zero", EncodableMap{{"durationMs", 0}}, invalid},
        {"over six hours", EncodableMap{{"durationMs", qint64(21'600'001)}}, invalid},
        {"huge int64", EncodableMap{{"durationMs", qint64(1) << 40}}, invalid},
        {"a double", EncodableMap{{"durationMs", 1500.0}}, missing},
        {"a text", EncodableMap{{"durationMs", "1500"}}, missing},
        {"no key", EncodableMap{{"bitrate", 96000}}, missing},
        {"not a map", EncodableValue(1500), missing},
    };
    for (const Case& c : cases) {
        // Declared outside the try so that the number and the refusal land in the same variable
        // and one comparison serves both.
        QString got;
        try {
            got = QString::number(AudioInfo::decode(c.value).durationMs);
        } catch (const FormatError& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

class MediaPortsTest : public ::testing::Test {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    // The host outlives the single test, so recorded calls, refusals and the recording flag would
    // carry over. Resetting on both sides keeps a test independent of what ran before it and of
    // how it ended itself.
    void SetUp() override { host.reset(); }
    void TearDown() override { host.reset(); }
};

// Addresses are compared, not contents. Callers may fetch the port anew for each call, as the play
// and stop calls below do, and still talk to the same object.
TEST_F(MediaPortsTest, PortsAreMadeOnce) {
    EXPECT_EQ(&PlatformPorts::audio(), &PlatformPorts::audio());
    EXPECT_EQ(&PlatformPorts::recorder(), &PlatformPorts::recorder());
}

TEST_F(MediaPortsTest, PlaySendsTheClipAndCompletesFromTheEventLoop) {
    const SharedBytes clip(FakeMediaHost::wav(100));
    QFuture<void> played = PlatformPorts::audio().play(QStringLiteral("audio-7"), clip, QStringLiteral("audio/wav"));
    // Nothing is answered inside the call itself.
    EXPECT_FALSE(played.isFinished());
    // The request itself has not reached the host yet either, so the log is empty until the loop
    // runs.
    EXPECT_TRUE(host.calls.isEmpty());
    // ASSERT, because waitForFinished and result block on a future that has not ended.
    ASSERT_TRUE(pumpUntilFinished(played));
    // A failed future is finished too. waitForFinished rethrows the stored exception, and that is
    // what tells success from failure here.
    EXPECT_NO_THROW(played.waitForFinished());
    ASSERT_EQ(host.calls.size(), 1);
    const FakeMediaHost::Call& call = host.calls.first();
    EXPECT_EQ(call.channel, QStringLiteral("skribbets/audio"));
    EXPECT_EQ(call.method, QStringLiteral("play"));
    ASSERT_TRUE(call.arguments.isMap());
    // The lookups below would not notice a surplus key; the size check does.
    EXPECT_EQ(call.arguments.map()->size(), 3u);
    EXPECT_EQ(*call.arguments.member("id")->string(), QStringLiteral("audio-7"));
    EXPECT_EQ(*call.arguments.member("bytes")->bytes(), clip.bytes());
    EXPECT_EQ(*call.arguments.member("mime")->string(), QStringLiteral("audio/wav"));
    EXPECT_EQ(host.playingId, QStringLiteral("audio-7"));

    QFuture<void> stopped = PlatformPorts::audio().stop(QStringLiteral("audio-7"));
    ASSERT_TRUE(pumpUntilFinished(stopped));
    // The whole argument value is compared, so stop must send the id and nothing else.
    EXPECT_EQ(host.calls.last().arguments, EncodableValue(EncodableMap{{"id", "audio-7"}}));
    EXPECT_FALSE(host.playingId);
}

TEST_F(MediaPortsTest, RefusedPlayFailsWithTheHostsError) {
    host.playRefusal = QStringLiteral("Zvučni zapis nije moguće reproducirati.");
    QFuture<void> played =
        PlatformPorts::audio().play(QStringLiteral("audio-1"), SharedBytes(QByteArray("x")), QStringLiteral("audio/wav"));
    ASSERT_TRUE(pumpUntilFinished(played));
    // A plain try is used instead of EXPECT_THROW because the code and the sentence of the error
    // are checked as well. The FAIL line reports a call that wrongly succeeded.
    try {
        played.waitForFinished();
        FAIL() << "play succeeded";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("audio_error"));
        EXPECT_EQ(e.messageText(), QStringLiteral("Zvučni zapis nije moguće reproducirati."));
    }
}

// One session in order: start sets the host recording, finish hands over the bytes, a second
// finish is refused, and cancel still succeeds. The steps depend on the host state left by the one
// before.
TEST_F(MediaPortsTest, RecorderStartFinishAndCancel) {
    AudioRecorderPort& recorder = PlatformPorts::recorder();
    QFuture<void> started = recorder.start();
    ASSERT_TRUE(pumpUntilFinished(started));
    EXPECT_NO_THROW(started.waitForFinished());
    EXPECT_TRUE(host.recording);
    EXPECT_EQ(host.calls.last().arguments, EncodableValue());

    QFuture<RecordedAudio> finished = recorder.finish();
    ASSERT_TRUE(pumpUntilFinished(finished));
    const RecordedAudio audio = finished.result();
    EXPECT_EQ(audio.mime, QStringLiteral("audio/wav"));
    EXPECT_EQ(audio.bytes.bytes(), host.recordingBytes);

    // Nothing records now: the host refuses and the port passes that on.
    QFuture<RecordedAudio> again = recorder.finish();
    ASSERT_TRUE(pumpUntilFinished(again));
    EXPECT_THROW(again.waitForFinished(), ChannelError);

    // Cancel is more tolerant than finish: nothing is recording at this point, yet it ends without
    // an error.
    QFuture<void> cancelled = recorder.cancel();
    ASSERT_TRUE(pumpUntilFinished(cancelled));
    EXPECT_NO_THROW(cancelled.waitForFinished());
}

// Start reports its failures with types of their own, so a caller can tell a host that refused,
// with a sentence to show, from a recorder that is not there at all.
TEST_F(MediaPortsTest, RecorderStartFailuresAreTheRecordersOwn) {
    host.startRefusal = QStringLiteral("Mikrofon je zauzet.");
    QFuture<void> refused = PlatformPorts::recorder().start();
    ASSERT_TRUE(pumpUntilFinished(refused));
    try {
        refused.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const RecorderRefused& e) {
        EXPECT_EQ(e.messageText(), QStringLiteral("Mikrofon je zauzet."));
    }
    // Clears the refusal first, so the second start is judged on the absent recorder alone.
    host.reset();
    host.recorderAbsent = true;
    QFuture<void> absent = PlatformPorts::recorder().start();
    ASSERT_TRUE(pumpUntilFinished(absent));
    EXPECT_THROW(absent.waitForFinished(), RecorderUnavailable);
}

// The host's own calls reach the listener as a recording or an interruption, and only while it
// listens; a "finished" without a recording is refused to the host and reaches nobody.
TEST_F(MediaPortsTest, TheRecordersListenerHearsTheHostWhileItListens) {
    // This channel sits at the host's end of the link under the recorder's name, so invoking a
    // method on it lands in the port.
    MethodChannel hostSide(host.link().hostSide(), channels::recorder::kName);
    const auto call = [&](const QString& method, const EncodableValue& arguments) {
        // The placeholder means that no callback has run yet. The callbacks write into this local
        // variable, which is why the helper pumps until it changes before returning.
        QString answer = "(no answer)";
        hostSide.invokeMethod(method, arguments,
                              {[&](const EncodableValue&) { answer = "success"; },
                               [&](const ChannelError& e) { answer = "error " + e.code() + " " + e.messageText(); },
                               [&] { answer = "not implemented"; }});
        EXPECT_TRUE(pumpUntil([&] { return answer != "(no answer)"; })) << method.toStdString();
        return answer;
    };
    QStringList heard;
    AudioRecorderPort::Listener listener;
    listener.finished = [&](const RecordedAudio& audio) {
        heard << audio.mime + " " + QString::fromLatin1(audio.bytes.bytes());
    };
    listener.interrupted = [&] { heard << "interrupted"; };
    // The returned object is the subscription: the listener hears the host while it lives. The
    // lambdas write to heard by reference, and heard is declared earlier, so it outlives the
    // subscription.
    std::unique_ptr<AudioRecorderPort::Listening> listening = PlatformPorts::recorder().listen(listener);

    const EncodableValue recording(EncodableMap{{"bytes", EncodableValue(QByteArray("RIFF"))}, {"mime", "audio/wav"}});
    EXPECT_EQ(call("finished", recording), "success");
    EXPECT_EQ(call("finished", EncodableValue()), "error invalid_recording Platforma je vratila neispravnu snimku.");
    EXPECT_EQ(call("interrupted", EncodableValue()), "success");
    // While someone listens, an unknown method is acknowledged but not passed on. Of the four
    // calls so far only two leave an entry in heard.
    EXPECT_EQ(call("somethingNew", EncodableValue(1)), "success");
    EXPECT_EQ(heard, QStringList({"audio/wav RIFF", "interrupted"}));

    // Ends the subscription. The same "interrupted" that succeeded above is now answered as not
    // implemented, and heard stays at two entries.
    listening.reset();
    EXPECT_EQ(call("interrupted", EncodableValue()), "not implemented");
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(MediaPortsTest, MalformedFinishReplyIsRefused) {
    // Set by hand because the host refuses a finish while nothing records. That leaves the null
    // reply as the only reason to fail, and it must surface as a FormatError with the decoder's
    // sentence, not as an empty recording.
    host.recording = true;
    host.finishReply = EncodableValue();
    QFuture<RecordedAudio> finished = PlatformPorts::recorder().finish();
    ASSERT_TRUE(pumpUntilFinished(finished));
    try {
        finished.waitForFinished();
        FAIL() << "a null reply was accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Platforma je vratila neispravnu snimku."));
    }
}

}  // namespace
