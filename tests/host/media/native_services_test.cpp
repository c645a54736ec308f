/*
 * Exercises the host's audio and recorder channels from the application's side. Each request
 * crosses the messenger link to a `NativeServices`, and the tests check the reply, the notices
 * that follow it and the files left in the host's folder. Window events go to the same services
 * through the handler set in `SetUp`, so notices arrive only while the event loop is pumped.
 * Refusals and error texts are tested without sound; the `LiveAudioTest` cases need a sound server
 * and sox, and are skipped without them.
 */
#include "media_channel_fixture.h"
#include "native_services.h"
#include "platform/wave_audio_device.h"
#include "platform/window_messages.h"
#include "support/audio_tools.h"
#include "support/pulse_audio_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

const QString kAudio = QStringLiteral("skribbets/audio");
const QString kRecorder = QStringLiteral("skribbets/recorder");

EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
    EncodableMap result;
    for (const auto& [key, value] : entries) result.emplace(EncodableValue(key), value);
    return EncodableValue(std::move(result));
}

class NativeServicesTest : public MediaChannelFixture {
protected:
    // The base comes first, so TMPDIR is set before the services exist. The handler checks
    // `services_` because some tests destroy the services while the window can still receive
    // events. Both channels are listened to before a test makes its first call, so no early notice
    // is missed.
    void SetUp() override {
        MediaChannelFixture::SetUp();
        services_ = std::make_unique<NativeServices>(link_.hostSide(), &window_);
        window_.handler = [this](QEvent* event) { return services_ && services_->handleWindowMessage(event); };
        listen(kAudio);
        listen(kRecorder);
    }

    // An ASSERT cannot be used in a function that returns a value. After a timeout the outcome
    // comes back as Pending, and the caller's own check of `kind` fails as well.
    std::shared_ptr<CallOutcome> run(const QString& channel, const QString& method,
                                     const EncodableValue& arguments = {}) {
        auto outcome = call(channel, method, arguments);
        EXPECT_TRUE(answered(outcome, 20000));
        return outcome;
    }

    // Both channels write to the same `received`, so the method name alone selects the calls. The
    // result is a copy in order of arrival, and later notices do not appear in it.
    std::vector<ReceivedCall> receivedOn(const char* method) const {
        std::vector<ReceivedCall> calls;
        for (const ReceivedCall& c : received)
            if (c.method == QString::fromUtf8(method)) calls.push_back(c);
        return calls;
    }

    // The marker keeps a missing id, or one that is not a string, apart from an id that is an
    // empty string.
    static QString idOf(const ReceivedCall& c) {
        const EncodableValue* id = c.arguments.member("id");
        return id && id->string() ? *id->string() : QStringLiteral("<none>");
    }

    std::unique_ptr<NativeServices> services_;
};

// Refusals of "play", answered before anything else happens.
struct RefusedPlay {
    const char* name;
    EncodableValue arguments;
};
void PrintTo(const RefusedPlay& c, std::ostream* os) { *os << c.name; }

class RefusedPlayTest : public NativeServicesTest, public ::testing::WithParamInterface<RefusedPlay> {};

TEST_P(RefusedPlayTest, IsInvalidAudio) {
    auto outcome = run(kAudio, "play", GetParam().arguments);
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, "invalid_audio");
    EXPECT_EQ(outcome->message, "Neispravan zvučni zapis.");
    // The refusal must come before the clip is written, so no file may be left behind.
    EXPECT_TRUE(hostFiles().isEmpty());
}

// Not a playable clip, only bytes that are not empty, so that a refusal comes from the argument a
// case spoils and not from missing audio.
const QByteArray kSomeBytes("RIFF....WAVE");

// `NoMap` sends a list in place of the map; the other cases spoil one argument and keep the rest
// valid. `OneByteTooMany` is 50 × 1,048,576 + 1 = 52,428,801 bytes, so the test fails if a clip of
// that size is let through.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedPlayTest,
    ::testing::Values(
        RefusedPlay{"NoMap", EncodableValue(EncodableList{})},
        RefusedPlay{"NoId", map({{"bytes", kSomeBytes}, {"mime", "audio/wav"}})},
        RefusedPlay{"IdNumber", map({{"id", 7}, {"bytes", kSomeBytes}, {"mime", "audio/wav"}})},
        RefusedPlay{"NoMime", map({{"id", "a"}, {"bytes", kSomeBytes}})},
        RefusedPlay{"EmptyBytes", map({{"id", "a"}, {"bytes", QByteArray()}, {"mime", "audio/wav"}})},
        RefusedPlay{"BytesAsList",
                    map({{"id", "a"}, {"bytes", EncodableValue(EncodableList{1, 2, 3})}, {"mime", "audio/wav"}})},
        RefusedPlay{"OneByteTooMany",
                    map({{"id", "a"}, {"bytes", QByteArray(52'428'801, 'x')}, {"mime", "audio/wav"}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeServicesTest, UnknownMethodsAreNotImplemented) {
    EXPECT_EQ(run(kAudio, "pause")->kind, CallOutcome::Kind::NotImplemented);
    EXPECT_EQ(run(kRecorder, "pause")->kind, CallOutcome::Kind::NotImplemented);
}

// `stop` comes without arguments and `cancel` with a key that means nothing to it; neither may
// turn into an error.
TEST_F(NativeServicesTest, StopAndCancelWithNothingRunningAnswerNull) {
    auto stop = run(kAudio, "stop");
    EXPECT_EQ(stop->kind, CallOutcome::Kind::Success);
    EXPECT_TRUE(stop->value.isNull());
    auto cancel = run(kRecorder, "cancel", map({{"anything", 1}}));
    EXPECT_EQ(cancel->kind, CallOutcome::Kind::Success);
}

TEST_F(NativeServicesTest, FinishWithoutARecordingFails) {
    for (const char* before : {"", "cancel"}) {
        SCOPED_TRACE(before);
        // A cancel with nothing to cancel must not change how `finish` fails: the code and the
        // text stay the same.
        if (*before) run(kRecorder, before);
        auto finish = run(kRecorder, "finish");
        ASSERT_EQ(finish->kind, CallOutcome::Kind::Error);
        EXPECT_EQ(finish->code, "recording_failed");
        EXPECT_EQ(finish->message, "Snimka je prekratka ili nije uspjela.");
    }
}

TEST_F(NativeServicesTest, PlayWithoutATemporaryFolderCannotWriteTheClip) {
    // A folder below a regular file cannot be made, not even by root.
    const QString blocker = tmp_.filePath("file");
    ASSERT_TRUE(audio_tools::writeFile(blocker, "x"));
    // The services already exist at this point, so the test relies on the host looking TMPDIR up
    // when it plays, not once when it is made. `TearDown` unsets the variable again.
    qputenv("TMPDIR", blocker.toUtf8());
    auto outcome = run(kAudio, "play", map({{"id", "a"}, {"bytes", kSomeBytes}, {"mime", "audio/wav"}}));
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, "audio_error");
    EXPECT_EQ(outcome->message, "Privremeni zvučni zapis nije moguće zapisati.");
}

TEST(RecorderErrorText, SaysWhatHappenedToTheMicrophoneInWords) {
    // The first four numbers have a sentence of their own. The last two share the general text,
    // which carries the number in decimal.
    const struct {
        std::uint32_t number;
        const char* text;
    } cases[] = {
        {WaveAudioDevice::kNoInputDevice, "Mikrofon nije pronađen. Priključi mikrofon pa pokušaj ponovno."},
        {WaveAudioDevice::kBadFormat, "Mikrofon nije moguće otvoriti: ne podržava snimanje govora (16 kHz, mono)."},
        {WaveAudioDevice::kCannotRecord,
         "Mikrofon nije moguće otvoriti. Možda ga koristi drugi program ili nema dopuštenja."},
        {WaveAudioDevice::kCannotSave, "Snimku nije moguće spremiti u privremenu mapu."},
        // A device's own slip the learner cannot mend keeps its number, for whoever helps them; no
        // platform is named.
        {WaveAudioDevice::kDeviceAlreadyOpen, "Pogreška obrade zvuka u sustavu (kôd 258)."},
        {0, "Pogreška obrade zvuka u sustavu (kôd 0)."},
    };
    for (const auto& c : cases) EXPECT_EQ(recorderErrorText(c.number), QString::fromUtf8(c.text)) << c.number;
}

// Playing and recording through a private sound server with a null sink and a null microphone.
class LiveAudioTest : public NativeServicesTest {
protected:
    // A skip returns before the base `SetUp`, so no services are made; the test body does not run,
    // but `TearDown` still does.
    void SetUp() override {
        QString reason;
        if (!pulse_audio::ensureStarted(&reason)) GTEST_SKIP() << "No sound server: " << reason.toStdString();
        const QString missing = audio_tools::missingProgram({"sox"});
        if (!missing.isEmpty()) GTEST_SKIP() << "Needs " << missing.toStdString();
        NativeServicesTest::SetUp();
    }

    // The counter gives each tone its own file. It lies beside the host's folder, not in it, so
    // `hostFiles` does not count it. Three seconds make 3 × 44,100 × 2 = 264,600 bytes of samples.
    QByteArray tone(double seconds) {
        const QString path = tmp_.filePath(QStringLiteral("tone%1.wav").arg(++tones_));
        EXPECT_TRUE(audio_tools::synthesize(
            path, {"-r", "44100", "-c", "1", "-b", "16", "--", "synth", QString::number(seconds), "sine", "440"}));
        return audio_tools::readFile(path);
    }

    // The reply means that playing has begun. How the clip ended comes later, as "completed" or
    // "error".
    std::shared_ptr<CallOutcome> play(const char* id, const QByteArray& bytes, const char* mime = "audio/wav") {
        return run(kAudio, "play", map({{"id", id}, {"bytes", bytes}, {"mime", mime}}));
    }

    // Runs the event loop for `ms` whatever happens.
    static void pumpFor(int ms) {
        // Used to show that nothing more arrives, since an unwanted notice needs time to turn up.
        // The limit lies a second above `ms`, so the elapsed time normally ends the wait and not
        // the timeout.
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(pumpUntil([&] { return timer.elapsed() >= ms; }, ms + 1000));
    }

    int tones_ = 0;
};

TEST_F(LiveAudioTest, ClipPlaysToItsEndAndCompletedCarriesItsId) {
    const QByteArray clip = tone(3);
    // Started before the request, so the measured time covers the whole clip and the lower bound
    // of 2,900 ms leaves 100 ms of tolerance on three seconds.
    QElapsedTimer timer;
    timer.start();
    auto outcome = play("karta-1", clip);
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
    EXPECT_TRUE(outcome->value.isNull());
    ASSERT_EQ(hostFiles().size(), 1);
    EXPECT_TRUE(hostFiles().first().startsWith("skr"));
    EXPECT_TRUE(hostFiles().first().endsWith(".wav"));
    ASSERT_TRUE(pumpUntil([&] { return !receivedOn("completed").empty(); }, 20000));
    const qint64 elapsed = timer.elapsed();
    std::cout << "completed after " << elapsed << " ms\n";
    // Played through, not ended at once; how much later it ends depends on the machine's load
    // (about 3.2 s when idle), so only the 20 s wait above bounds it.
    EXPECT_GE(elapsed, 2900);
    ASSERT_EQ(receivedOn("completed").size(), 1u);
    EXPECT_EQ(idOf(receivedOn("completed").front()), "karta-1");
    EXPECT_TRUE(receivedOn("error").empty());
    // The file must be gone by the time "completed" has been heard.
    EXPECT_TRUE(hostFiles().isEmpty());
}

TEST_F(LiveAudioTest, ReplacedOrStoppedClipSendsNothing) {
    const QByteArray clip = tone(1);
    ASSERT_EQ(play("prvi", clip)->kind, CallOutcome::Kind::Success);
    const QStringList firstFile = hostFiles();
    ASSERT_EQ(play("drugi", clip)->kind, CallOutcome::Kind::Success);
    ASSERT_EQ(hostFiles().size(), 1);
    EXPECT_NE(hostFiles(), firstFile);  // the first clip's file went before the second was written
    ASSERT_TRUE(pumpUntil([&] { return !receivedOn("completed").empty(); }, 20000));
    // Time for a second notice. One from the replaced clip would raise the count above 1 or come
    // first with the wrong id.
    pumpFor(500);
    ASSERT_EQ(receivedOn("completed").size(), 1u);
    EXPECT_EQ(idOf(receivedOn("completed").front()), "drugi");

    ASSERT_EQ(play("treći", clip)->kind, CallOutcome::Kind::Success);
    // The id given here is not that of the playing clip, yet the clip must stop: `stop` does not
    // select by id.
    ASSERT_EQ(run(kAudio, "stop", map({{"id", "nešto drugo"}}))->kind, CallOutcome::Kind::Success);
    EXPECT_TRUE(hostFiles().isEmpty());
    // Outlasts the one-second clip, so a notice at its natural end would be seen. The single
    // "completed" still counted is the one for "drugi".
    pumpFor(2500);
    EXPECT_EQ(receivedOn("completed").size(), 1u);
    EXPECT_TRUE(receivedOn("error").empty());
}

TEST_F(LiveAudioTest, ClipThePlayerCannotReadEndsWithErrorAfterTheReply) {
    // Any other type is written as ".m4a" and handed over all the same; an empty id is kept.
    auto outcome = play("", QByteArray(4096, '\x55'), "audio/ogg");
    // The host accepts bytes it cannot play. The failure is reported as a notice after this reply,
    // not as an error of the call.
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
    ASSERT_EQ(hostFiles().size(), 1);
    EXPECT_TRUE(hostFiles().first().endsWith(".m4a"));
    ASSERT_TRUE(pumpUntil([&] { return !receivedOn("error").empty(); }, 20000));
    pumpFor(300);
    ASSERT_EQ(receivedOn("error").size(), 1u);
    EXPECT_EQ(idOf(receivedOn("error").front()), "");
    EXPECT_TRUE(receivedOn("completed").empty());
    EXPECT_TRUE(hostFiles().isEmpty());
}

TEST_F(LiveAudioTest, ClosingWhilePlayingSendsNothingAndLeavesNoFile) {
    ASSERT_EQ(play("k", tone(1))->kind, CallOutcome::Kind::Success);
    // Destroys the services in the middle of the clip. The wait that follows is longer than the
    // clip's one second, so its end falls within it.
    services_.reset();
    pumpFor(1500);
    // Hands over what is still waiting in the link, so that `received` is not empty merely because
    // a message was held up.
    link_.deliverPending();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(hostFiles().isEmpty());
}

TEST_F(LiveAudioTest, RecordsTwoSecondsOfSixteenKilohertzMonoWav) {
    // Five seconds, so that the clip is still playing when the recording starts.
    ASSERT_EQ(play("k", tone(5))->kind, CallOutcome::Kind::Success);
    const QStringList clipFiles = hostFiles();
    ASSERT_EQ(clipFiles.size(), 1);
    auto start = run(kRecorder, "start");
    ASSERT_EQ(start->kind, CallOutcome::Kind::Success) << start->message.toStdString();
    EXPECT_TRUE(start->value.isNull());
    // Recording stopped the clip: its file is gone and it never reports.
    ASSERT_EQ(hostFiles().size(), 1);
    EXPECT_NE(hostFiles(), clipFiles);
    EXPECT_TRUE(hostFiles().first().endsWith(".wav"));
    // The refused second start must leave the first recording running, since `finish` below has to
    // succeed.
    auto again = run(kRecorder, "start");
    ASSERT_EQ(again->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(again->code, "busy");
    EXPECT_EQ(again->message, "Snimanje je već aktivno.");

    pumpFor(2000);
    auto finish = run(kRecorder, "finish");
    ASSERT_EQ(finish->kind, CallOutcome::Kind::Success) << finish->message.toStdString();
    // A loaded machine's sound server may start the stream after the two seconds are over: record
    // again (up to twice more) until some samples arrived.
    for (int retry = 0; retry < 2 && finish->value.member("bytes")->bytes()->size() <= 44 + 320; ++retry) {
        // Up to 44 + 320 bytes count as no recording: a 44-byte WAV header and 160 samples of two
        // bytes, which is 10 ms at 16 kHz.
        ASSERT_EQ(run(kRecorder, "start")->kind, CallOutcome::Kind::Success);
        pumpFor(2000);
        finish = run(kRecorder, "finish");
        ASSERT_EQ(finish->kind, CallOutcome::Kind::Success) << finish->message.toStdString();
    }
    EXPECT_EQ(*finish->value.member("mime")->string(), "audio/wav");
    const QByteArray wav = *finish->value.member("bytes")->bytes();
    const QString path = tmp_.filePath("recorded.wav");
    ASSERT_TRUE(audio_tools::writeFile(path, wav));
    EXPECT_EQ(audio_tools::soxInfo(path, "-r"), "16000");
    EXPECT_EQ(audio_tools::soxInfo(path, "-c"), "1");
    EXPECT_EQ(audio_tools::soxInfo(path, "-b"), "16");
    // Never more than was recorded; on a loaded machine the sound server's stream may start late,
    // so only an upper bound and some samples are certain.
    EXPECT_GT(wav.size(), 44 + 320);
    EXPECT_LE(audio_tools::soxSeconds(path), 2.5);
    // 16,000 samples of two bytes make 32,000 bytes a second, so two full seconds give 64,000
    // bytes after the header. Adding 0.5 rounds to the nearest byte where the conversion alone
    // would cut off.
    EXPECT_EQ(wav.size() - 44, qint64(audio_tools::soxSeconds(path) * 32000 + 0.5));
    EXPECT_TRUE(hostFiles().isEmpty());
    EXPECT_TRUE(receivedOn("completed").empty());
    EXPECT_TRUE(receivedOn("error").empty());

    // The first `finish` closed the recording, so another has nothing to return.
    auto late = run(kRecorder, "finish");
    EXPECT_EQ(late->code, "recording_failed");
}

TEST_F(LiveAudioTest, OnlyTheOpenRecordingsNoticeEndsIt) {
    ASSERT_EQ(run(kRecorder, "start")->kind, CallOutcome::Kind::Success);
    pumpFor(300);
    // The device numbers its recordings from 1: this one is 1.
    QCoreApplication::postEvent(&window_, new AppMessageEvent(window_message::mciNotifyType(), 0, 1));
    // The notice ends the recording without a call to `finish`, and the application gets the audio
    // in a "finished" call instead.
    ASSERT_TRUE(pumpUntil([&] { return !receivedOn("finished").empty(); }, 60000));
    const ReceivedCall finished = receivedOn("finished").front();
    ASSERT_NE(finished.arguments.member("bytes"), nullptr);
    // A header alone is enough, because the stream may not have delivered samples after only 300
    // ms.
    EXPECT_GE(finished.arguments.member("bytes")->bytes()->size(), 44);
    EXPECT_EQ(*finished.arguments.member("mime")->string(), "audio/wav");
    EXPECT_TRUE(hostFiles().isEmpty());
    // The recording has already been handed over, so it cannot be fetched a second time.
    EXPECT_EQ(run(kRecorder, "finish")->code, "recording_failed");

    // A late notice of recording 1 never ends recording 2.
    ASSERT_EQ(run(kRecorder, "start")->kind, CallOutcome::Kind::Success);
    // The same event as before, but recording 2 is now open, so the number no longer matches. Qt's
    // event queue takes ownership of the posted event and deletes it.
    QCoreApplication::postEvent(&window_, new AppMessageEvent(window_message::mciNotifyType(), 0, 1));
    pumpFor(500);
    EXPECT_EQ(receivedOn("finished").size(), 1u);
    EXPECT_TRUE(receivedOn("interrupted").empty());
    // Success here shows that recording 2 was still open after the late notice.
    auto finish = run(kRecorder, "finish");
    EXPECT_EQ(finish->kind, CallOutcome::Kind::Success) << finish->message.toStdString();
}

TEST_F(LiveAudioTest, ClosingWhileRecordingSendsNothingAndLeavesNoFile) {
    ASSERT_EQ(run(kRecorder, "start")->kind, CallOutcome::Kind::Success);
    pumpFor(300);
    // Makes sure there is a file to remove; without it the last check would pass even if closing
    // cleaned up nothing.
    ASSERT_FALSE(hostFiles().isEmpty());
    services_.reset();
    pumpFor(500);
    link_.deliverPending();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(hostFiles().isEmpty());
}

}  // namespace
