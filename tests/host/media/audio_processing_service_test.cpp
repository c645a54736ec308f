/*
 * Drives an audio service over its message channel: maps of arguments go in through inspect and
 * process calls, a worker thread does the job, and the tests check the reply's kind, code, message
 * and values. Calls with bad arguments have to be answered within the delivery itself; the outcome
 * of a job is awaited while events are pumped. The shared fixture owns the service and a window
 * handler that counts done messages before passing events on, so a test can show that an abandoned
 * job announced nothing. Further fixtures hold workers at a gate to play a stuck job, or make real
 * clips with command-line tools and measure the results with them.
 */
#include "audio_processing_service.h"
#include "domain/media_type.h"
#include "media_channel_fixture.h"
#include "platform/window_messages.h"
#include "support/audio_tools.h"


#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace {

const QString kChannel = QStringLiteral("skribbets/audio_processing");

EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
    EncodableMap result;
    for (const auto& [key, value] : entries) result.emplace(EncodableValue(key), value);
    return EncodableValue(std::move(result));
}

// Filler that passes for audio by its length alone: the checks of the call look at size and mime,
// so 12 such bytes start a job, which then fails on reading them.
QByteArray bytesOf(qsizetype size) { return QByteArray(size, '\x01'); }

// Gives -1 for a missing key as well as for a value that is not an integer, so a malformed reply
// fails the caller's comparison instead of dereferencing nothing. No expected duration or bitrate
// here is negative.
std::int64_t integer(const EncodableValue& reply, const char* key) {
    const EncodableValue* value = reply.member(QString::fromUtf8(key));
    return value && value->toInteger() ? *value->toInteger() : -1;
}

// Base of all the fixtures here. A test starts with a service on the default worker starter and
// timing, and calls startService again when it needs others.
class AudioProcessingTest : public MediaChannelFixture {
protected:
    void SetUp() override {
        MediaChannelFixture::SetUp();
        startService();
    }

    // May be called again in a test to swap the service. The old one is destroyed first; assigning
    // the new one directly would construct it while the old one was still attached to the same
    // link and window.
    void startService(AudioProcessingService::WorkerStarter starter = {}, AudioProcessingService::Timing timing = {}) {
        service_.reset();
        service_ = std::make_unique<AudioProcessingService>(link_.hostSide(), &window_, std::move(starter), timing);
        // The handler looks service_ up at each event instead of capturing a pointer, so it
        // follows a restart and still counts messages once the service is gone.
        window_.handler = [this](QEvent* event) {
            if (event->type() == window_message::kAudioProcessingDoneMessage) ++doneMessages_;
            // With no service the event is reported as not handled; the null test has to come
            // first because tests reset service_ while events may still arrive.
            return service_ && service_->handleWindowMessage(event);
        };
    }

    // Sends one call and pumps until its answer is there, for up to ten minutes. Use it where a
    // job may run; tests that look at the state before the answer use call and deliverPending
    // themselves.
    std::shared_ptr<CallOutcome> run(const QString& method, const EncodableValue& arguments) {
        // Only a guard against a hang: under the sanitizers on a loaded machine one encode can take minutes.
        auto outcome = call(kChannel, method, arguments);
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void. After a timeout the caller therefore gets an outcome that is still unanswered.
        EXPECT_TRUE(answered(outcome, 600000));
        return outcome;
    }

    // A fixture clip made by the tools; skips when a tool is missing.
    QString clip(const QString& name) const { return tmp_.path() + QLatin1Char('/') + name; }

    // Null between a test's reset and the next startService; the window handler relies on that to
    // tell whether anyone is there to take an event.
    std::unique_ptr<AudioProcessingService> service_;
    // Counted before the service sees the event, and not reset by startService. A value of 0 at
    // the end of a test means that no worker announced its job.
    int doneMessages_ = 0;
};

// Calls answered at once, before any job starts.
struct RefusedCall {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters gtest accepts there.
    const char* name;
    const char* method;
    EncodableValue arguments;
    const char* code;
    const char* message;
};
// Found by gtest through argument-dependent lookup; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const RefusedCall& c, std::ostream* os) { *os << c.name; }

class AudioProcessingRefusalTest : public AudioProcessingTest, public ::testing::WithParamInterface<RefusedCall> {};

// Does not wait for an answer as run does: one delivery must be enough, which proves that the
// arguments were judged in the call handler and not by a worker.
TEST_P(AudioProcessingRefusalTest, AnswersAtOnceWithItsError) {
    const RefusedCall& c = GetParam();
    auto outcome = call(kChannel, QString::fromUtf8(c.method), c.arguments);
    link_.deliverPending();
    ASSERT_TRUE(outcome->answered());  // no job ran: answered within the delivery
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, QString::fromUtf8(c.code));
    EXPECT_EQ(outcome->message, QString::fromUtf8(c.message));
}

const char* kInvalidAudio = "Neispravan ili prevelik zvučni zapis.";
const char* kInvalidRange = "Neispravan raspon zvučnog zapisa.";
const char* kInvalidProfile = "Neispravan način obrade zvuka.";

// Bytes and mime are always acceptable here, so only the range or the profile can cause the
// refusal. A null value, written {} in the table, leaves its key out altogether rather than
// sending a null.
EncodableValue processArguments(EncodableValue start, EncodableValue end, EncodableValue profile) {
    EncodableMap m;
    m.emplace(EncodableValue("bytes"), EncodableValue(bytesOf(12)));
    m.emplace(EncodableValue("mime"), EncodableValue("audio/wav"));
    if (!start.isNull()) m.emplace(EncodableValue("startMs"), start);
    if (!end.isNull()) m.emplace(EncodableValue("endMs"), end);
    if (!profile.isNull()) m.emplace(EncodableValue("profile"), profile);
    return EncodableValue(std::move(m));
}

// The sizes sit just outside the limits: 11 bytes are refused where 12 start a job, and 52,428,801
// is one more than 50 * 1024 * 1024. Mime and profile are matched exactly, capitals included, and
// a range given as a double or as text is not converted. RangeBeforeProfile has both faults, a
// text end and no profile, and expects invalid_range, which fixes the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AudioProcessingRefusalTest,
    ::testing::Values(
        RefusedCall{"NoMap", "inspect", EncodableValue(), "invalid_audio", kInvalidAudio},
        RefusedCall{"NoBytes", "inspect", map({{"mime", "audio/wav"}}), "invalid_audio", kInvalidAudio},
        RefusedCall{"BytesAsList", "inspect",
                    map({{"bytes", EncodableValue(EncodableList(12, EncodableValue(1)))}, {"mime", "audio/wav"}}),
                    "invalid_audio", kInvalidAudio},
        RefusedCall{"ElevenBytes", "inspect", map({{"bytes", bytesOf(11)}, {"mime", "audio/wav"}}), "invalid_audio",
                    kInvalidAudio},
        RefusedCall{"TooLarge", "inspect", map({{"bytes", bytesOf(52'428'801)}, {"mime", "audio/mpeg"}}),
                    "invalid_audio", kInvalidAudio},
        RefusedCall{"NoMime", "inspect", map({{"bytes", bytesOf(12)}}), "invalid_audio", kInvalidAudio},
        RefusedCall{"MimeNotText", "inspect", map({{"bytes", bytesOf(12)}, {"mime", 3}}), "invalid_audio",
                    kInvalidAudio},
        RefusedCall{"OtherWavName", "inspect", map({{"bytes", bytesOf(12)}, {"mime", "audio/x-wav"}}),
                    "invalid_audio", kInvalidAudio},
        RefusedCall{"MimeInCapitals", "process", map({{"bytes", bytesOf(12)}, {"mime", "AUDIO/MP4"}}),
                    "invalid_audio", kInvalidAudio},
        RefusedCall{"StartMissing", "process", processArguments({}, 200, "speech"), "invalid_range", kInvalidRange},
        RefusedCall{"EndMissing", "process", processArguments(0, {}, "speech"), "invalid_range", kInvalidRange},
        RefusedCall{"StartDouble", "process", processArguments(0.0, 200, "speech"), "invalid_range", kInvalidRange},
        RefusedCall{"EndText", "process", processArguments(0, "200", "speech"), "invalid_range", kInvalidRange},
        RefusedCall{"RangeBeforeProfile", "process", processArguments(0, "200", {}), "invalid_range",
                    kInvalidRange},
        RefusedCall{"ProfileMissing", "process", processArguments(0, 200, {}), "invalid_profile", kInvalidProfile},
        RefusedCall{"ProfileCapital", "process", processArguments(0, 200, "Speech"), "invalid_profile",
                    kInvalidProfile},
        RefusedCall{"ProfileNumber", "process", processArguments(0, 200, 1), "invalid_profile", kInvalidProfile}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are ones that inspect would accept, so the answer can only be due to the method's
// name.
TEST_F(AudioProcessingTest, UnknownMethodIsNotImplemented) {
    auto outcome = run(QStringLiteral("trim"), map({{"bytes", bytesOf(12)}, {"mime", "audio/wav"}}));
    EXPECT_EQ(outcome->kind, CallOutcome::Kind::NotImplemented);
}

// The start is a plain int and the end a 64-bit one: both widths must be taken as integers. The
// code differs from those of the refused calls, which shows that the failure came from the job.
TEST_F(AudioProcessingTest, TwelveBytesStartAJobWhateverTheyHold) {
    // 12 bytes and a 32-bit start pass every check of the call; the job itself then fails.
    auto outcome = run(QStringLiteral("process"), processArguments(0, std::int64_t(200), "music"));
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, "audio_processing_failed");
    EXPECT_EQ(outcome->message, "Zvučni zapis nije moguće obraditi. Provjeri datoteku.");
}

// Both calls are queued before the single delivery, so the second reaches the service while the
// first still occupies it. The second has neither range nor profile and yet expects busy, not
// invalid_range: the test for a running job has to come before the check of the range.
TEST_F(AudioProcessingTest, SecondCallWhileOneRunsIsBusyAndTheFirstGoesOn) {
    // A missing sox fails this test instead of skipping it; only the clip fixture further down
    // skips.
    ASSERT_TRUE(audio_tools::missingProgram({"sox"}).isEmpty());
    ASSERT_TRUE(audio_tools::synthesize(clip("tone.wav"), {"-r", "44100", "-c", "1", "--", "synth", "3", "sine", "440"}));
    const QByteArray wav = audio_tools::readFile(clip("tone.wav"));
    auto first = call(kChannel, "inspect", map({{"bytes", wav}, {"mime", "audio/wav"}}));
    auto second = call(kChannel, "process", map({{"bytes", wav}, {"mime", "audio/wav"}}));
    link_.deliverPending();
    ASSERT_TRUE(second->answered());
    EXPECT_EQ(second->code, "busy");
    EXPECT_EQ(second->message, "Obrada zvuka već je u tijeku.");
    // Pumps until the first job is done. Its clip is 3 s of tone, hence the 3000 ms expected
    // below, and the refused second call must not have disturbed it.
    ASSERT_TRUE(answered(first));
    ASSERT_EQ(first->kind, CallOutcome::Kind::Success);
    EXPECT_EQ(integer(first->value, "durationMs"), 3000);
    // Free again once the reply went out.
    auto third = run("inspect", map({{"bytes", wav}, {"mime", "audio/wav"}}));
    EXPECT_EQ(third->kind, CallOutcome::Kind::Success);
}

// A failed start must undo whatever marks the service as occupied. The second call checks that:
// had the mark stayed, it would be answered with busy.
TEST_F(AudioProcessingTest, WorkerThatCannotStartAnswersAndFreesTheService) {
    // Throws what std::thread's constructor throws when the system has no thread to give. The
    // return type must be spelled out, because a lambda that only throws would deduce void and not
    // fit a starter that returns a thread.
    startService([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    auto outcome = run("inspect", map({{"bytes", bytesOf(12)}, {"mime", "audio/wav"}}));
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, "audio_processing_failed");
    EXPECT_EQ(outcome->message, "Zvučni zapis nije moguće obraditi. Provjeri datoteku.");
    auto again = run("inspect", map({{"bytes", bytesOf(12)}, {"mime", "audio/wav"}}));
    EXPECT_EQ(again->code, "audio_processing_failed");  // not "busy"
}

// Workers held at a gate before their job, as a step stuck inside one call of the libraries holds
// its worker; once the gate opens each runs its job as usual.
class WorkerGate {
public:
    // The starter and its threads keep a pointer to this gate, so the gate must outlive every
    // worker started through it. The body is moved into the thread, since the starter's own
    // parameter is gone as soon as it returns.
    AudioProcessingService::WorkerStarter starter() {
        return [this](std::function<void()> body) {
            return std::thread([this, body = std::move(body)] {
                {
                    // The inner scope gives the lock back before the job runs. Held any longer, it
                    // would block open() and let only one worker at a time run its job.
                    std::unique_lock lock(mutex_);
                    // The predicate covers spurious wake-ups and also a worker that arrives after
                    // the gate was opened: it finds open_ set and passes without waiting for a
                    // notification that has already gone by.
                    opened_.wait(lock, [this] { return open_; });
                }
                body();
                // Raised only after the job has returned, as the worker's last use of the gate.
                // Whoever has seen the count reach the number of started workers may let the gate
                // go.
                ++finished;
            });
        };
    }
    // Opens the gate for good; a second call, such as the one in TearDown after a test has already
    // opened it, changes nothing.
    void open() {
        {
            // The flag is set under the mutex so that a worker cannot test it, find it false and
            // go to sleep just after the notification, which would leave it waiting forever.
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

    // Atomic because the test's thread polls it without taking the mutex.
    std::atomic_int finished{0};

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // Guarded by mutex_; goes from false to true once and is never set back.
    bool open_ = false;
};

// For jobs that hang. The gate is a member of this class and is destroyed before the base's
// service, so no worker may still be using it when the test object goes.
class AudioProcessingStuckWorkerTest : public AudioProcessingTest {
protected:
    void TearDown() override {
        // A worker the service let go of still runs after the test unless the gate lets it end.
        gate_.open();
        // Waits for the workers themselves and not for the service, which may have let go of them.
        // Each holds a pointer to gate_, so they have to be through before this fixture is
        // destroyed.
        EXPECT_TRUE(pumpUntil([&] { return gate_.finished == started_; }, 60000));
        AudioProcessingTest::TearDown();
    }

    // An "inspect" that starts a job: the worker ends only once the gate is open.
    std::shared_ptr<CallOutcome> inspectAtTheGate() {
        // Counts on the call really starting a worker. A call answered with busy would leave
        // started_ above finished, and TearDown would wait out its whole minute and fail.
        ++started_;
        return call(kChannel, "inspect", map({{"bytes", bytesOf(12)}, {"mime", "audio/wav"}}));
    }

    WorkerGate gate_;
    int started_ = 0;
};

// The worker is still in front of its job when the answer arrives, so the answer cannot come from
// the job. The code is the same as for an unreadable clip; only the message tells a timeout apart.
TEST_F(AudioProcessingStuckWorkerTest, StepPastItsDeadlineIsAnsweredAndTheServiceIsFreeAgain) {
    using std::chrono::milliseconds;
    startService(gate_.starter(), {.stepLimit = milliseconds(100), .overrun = milliseconds(100),
                                   .closingWait = milliseconds(100)});
    auto outcome = inspectAtTheGate();
    ASSERT_TRUE(answered(outcome, 60000));
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(outcome->code, "audio_processing_failed");
    EXPECT_EQ(outcome->message, "Obrada zvuka je prekinuta ili traje predugo.");

    // The worker that was given up ends later without a done message of its own.
    gate_.open();
    ASSERT_TRUE(pumpUntil([&] { return gate_.finished == 1; }, 60000));
    // Delivers whatever the late worker may have posted. Without this a done message could sit in
    // the queue unseen and the zero below would prove nothing.
    pumpEvents();
    EXPECT_EQ(doneMessages_, 0);
    // Not "busy": the next call runs a job of its own.
    auto next = inspectAtTheGate();
    ASSERT_TRUE(answered(next, 60000));
    // The gate is open by now, so this job runs and fails on its filler bytes. The code is that of
    // the timeout above too; what matters here is that it is not busy.
    EXPECT_EQ(next->code, "audio_processing_failed");
}

// With ten minutes for the step and its overrun, no deadline can end the job during the test. Only
// the closing wait of 100 ms is left to let the service's destruction return.
TEST_F(AudioProcessingStuckWorkerTest, ClosingDoesNotWaitForAStuckWorker) {
    using std::chrono::milliseconds;
    startService(gate_.starter(), {.stepLimit = milliseconds(600'000), .overrun = milliseconds(600'000),
                                   .closingWait = milliseconds(100)});
    auto outcome = inspectAtTheGate();
    link_.deliverPending();
    // Confirms that the job is still pending, so that the reset below really closes the service in
    // the middle of one.
    ASSERT_FALSE(outcome->answered());
    service_.reset();  // returns although the worker holds on

    // The worker runs its job after the service is gone: it writes only into its own state.
    gate_.open();
    ASSERT_TRUE(pumpUntil([&] { return gate_.finished == 1; }, 60000));
    // Both routes are emptied, window events here and channel messages next, so a late done
    // message or a late reply would have shown before the checks.
    pumpEvents();
    link_.deliverPending();
    EXPECT_EQ(doneMessages_, 0);
    EXPECT_FALSE(outcome->answered());
}

// Clips written byte by byte.
TEST_F(AudioProcessingTest, SamplesOutsideFullScaleAreEncoded) {
    // NaN, infinities and samples of 1e8 to 2.6e38 reach the encoder as silence and full scale; on
    // the samples as they were, its rate loop never ended and the job hung past every deadline.
    const QByteArray wav = audio_tools::outOfRangeFloatWave();
    // Both profiles are run because each encodes with settings of its own; the trace names the
    // profile in a failure.
    for (const char* profile : {"speech", "music"}) {
        SCOPED_TRACE(profile);
        auto outcome = run("process", map({{"bytes", wav},
                                           {"mime", "audio/wav"},
                                           {"startMs", 0},
                                           {"endMs", 300},
                                           {"profile", profile}}));
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
        const EncodableValue* bytes = outcome->value.member("bytes");
        ASSERT_TRUE(bytes && bytes->bytes());
        EXPECT_EQ(audioMime(*bytes->bytes()), std::optional<QString>("audio/mp4"));
        // The 25 ms allowed are slightly more than one AAC frame, 1,024 samples at 44.1 kHz or
        // 23.2 ms.
        EXPECT_NEAR(double(integer(outcome->value, "durationMs")), 300, 25);
    }
}

TEST_F(AudioProcessingTest, HeaderThatClaimsMoreThanTheClipIsRefused) {
    // The LIST of INFO tags claims 926 MB; without it the same 10 ms of audio is read.
    const QByteArray overclaiming = audio_tools::overclaimingInfoWave();
    // Pins the size of the generated clip, so a change in the helper shows up here and not as a
    // puzzling answer from the service.
    ASSERT_EQ(overclaiming.size(), 252);
    auto refused = run("inspect", map({{"bytes", overclaiming}, {"mime", "audio/wav"}}));
    ASSERT_EQ(refused->kind, CallOutcome::Kind::Error);
    EXPECT_EQ(refused->code, "audio_processing_failed");
    EXPECT_EQ(refused->message, "Zvučni zapis nije moguće obraditi. Provjeri datoteku.");

    // The counterpart that must succeed: 160 bytes are 80 samples of 16 bits, which at 8 kHz last
    // 10 ms. It shows that format and audio are fine and that the LIST chunk alone causes the
    // refusal.
    const QByteArray withoutList = audio_tools::riffWave(
        audio_tools::riffChunk("fmt ", audio_tools::waveFormat(1, 1, 8000, 16)) +
        audio_tools::riffChunk("data", QByteArray(160, '\0')));
    auto read = run("inspect", map({{"bytes", withoutList}, {"mime", "audio/wav"}}));
    ASSERT_EQ(read->kind, CallOutcome::Kind::Success) << read->message.toStdString();
    EXPECT_EQ(integer(read->value, "durationMs"), 10);
}

// 16-bit mono PCM at 8 kHz whose "data" chunk runs to the end of the file (its size unknown, as a
// recorder cut short leaves it), behind the RIFF header or RF64's 64-bit sizes.
QByteArray pcmWave(bool rf64, const QByteArray& extraChunks, qsizetype samples) {
    // Two bytes per sample. The last argument is the size written into the chunk's header in place
    // of the real one.
    const QByteArray data = audio_tools::riffChunk("data", QByteArray(samples * 2, '\0'), 0xffffffffu);
    const QByteArray chunks = audio_tools::riffChunk("fmt ", audio_tools::waveFormat(1, 1, 8000, 16)) + extraChunks + data;
    if (!rf64) return audio_tools::riffWave(chunks);
    QByteArray ds64(28, '\0');  // RIFF size, data size, sample count (64-bit each), table length
    const quint64 dataSize = quint64(samples) * 2;
    // Writes the real data size at offset 8, lowest byte first: 484 samples are 968 bytes, 0x03C8,
    // so offset 8 gets 0xC8 and offset 9 gets 0x03. The other fields stay zero, so the data size
    // is the only one of them that is filled in.
    for (int i = 0; i < 8; ++i) ds64[8 + i] = char((dataSize >> (8 * i)) & 0xff);
    // RF64 wants ds64 as the first chunk, ahead of the format, because it holds the sizes that the
    // 32-bit fields cannot.
    QByteArray wave = audio_tools::riffWave(audio_tools::riffChunk("ds64", ds64) + chunks);
    // Turns the finished RIFF file into RF64 by overwriting its first eight bytes, the tag and the
    // 32-bit size. All ones in that size mean that the real one is in ds64. The replacement has
    // the same length, so nothing behind it moves.
    wave.replace(0, 8, QByteArray("RF64\xff\xff\xff\xff", 8));
    return wave;
}

// The 1,024 bytes add up as 12 of RIFF header, 24 of format chunk, 12 of fact chunk, 8 of data
// header and 968 of samples. The length must come from those samples: neither the fact chunk nor
// the open-ended data size may stretch it.
TEST_F(AudioProcessingTest, PcmLastsAsLongAsItsSamplesWhateverTheHeadersClaim) {
    // A "fact" chunk that claims five hours in a file of 1,024 bytes: 484 samples, 60.5 ms.
    QByteArray fact(4, '\0');
    // 144,000,000 samples, which still fits the chunk's 32-bit count.
    const quint32 fiveHours = 5 * 3600 * 8000;
    for (int i = 0; i < 4; ++i) fact[i] = char((fiveHours >> (8 * i)) & 0xff);
    const struct {
        const char* what;
        QByteArray wave;
    } cases[] = {
        {"fact of five hours", pcmWave(false, audio_tools::riffChunk("fact", fact), 484)},
        {"RF64", pcmWave(true, {}, 484)},
        {"RF64 with fact of five hours", pcmWave(true, audio_tools::riffChunk("fact", fact), 484)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(audioMime(c.wave), std::optional<QString>("audio/wav"));
        auto inspected = run("inspect", map({{"bytes", c.wave}, {"mime", "audio/wav"}}));
        ASSERT_EQ(inspected->kind, CallOutcome::Kind::Success) << inspected->message.toStdString();
        // 484 samples at 8 kHz last 60.5 ms; the reply is in whole milliseconds and drops the
        // half.
        EXPECT_EQ(integer(inspected->value, "durationMs"), 60);
        // A minute of what the header claimed is not there to cut.
        auto cut = run("process", map({{"bytes", c.wave},
                                       {"mime", "audio/wav"},
                                       {"startMs", 0},
                                       {"endMs", 60'000},
                                       {"profile", "speech"}}));
        ASSERT_EQ(cut->kind, CallOutcome::Kind::Error);
        EXPECT_EQ(cut->message, "Odaberi barem 0,1 sekundu zvuka unutar snimke.");
    }
    // 800 samples at 8 kHz are exactly 100 ms, the shortest selection accepted, so the whole clip
    // can just be cut. A length that came out even 1 ms short would have it refused.
    QByteArray tenthOfASecond = pcmWave(true, {}, 800);
    auto processed = run("process", map({{"bytes", tenthOfASecond},
                                         {"mime", "audio/wav"},
                                         {"startMs", 0},
                                         {"endMs", 100},
                                         {"profile", "speech"}}));
    ASSERT_EQ(processed->kind, CallOutcome::Kind::Success) << processed->message.toStdString();
    EXPECT_NEAR(double(integer(processed->value, "durationMs")), 100, 25);
}

// Clips made by the real tools.
class AudioProcessingClipTest : public AudioProcessingTest {
protected:
    // The base is set up first because a skipped test still runs TearDown. Skipping here keeps the
    // test body from running, and fixtures derived from this one inherit that.
    void SetUp() override {
        AudioProcessingTest::SetUp();
        const QString missing = audio_tools::missingProgram({"sox", "espeak-ng", "ffmpeg", "ffprobe"});
        if (!missing.isEmpty()) GTEST_SKIP() << "Needs " << missing.toStdString() << " on PATH";
    }

    // 10 s: 2.5 s of silence, then a 440 Hz tone at half scale.
    QString silenceThenTone(const QString& name, const QStringList& rateAndChannels) {
        const QString path = clip(name);
        // The 7.5 s of tone are padded by 2.5 s in front and none behind, 10 s in all. A sine at
        // half scale has an RMS of 0.5 / sqrt(2), about 0.35, which is why tests take more than
        // 0.2 as tone and less than 0.05 as silence.
        EXPECT_TRUE(audio_tools::synthesize(path, rateAndChannels + QStringList{"--", "synth", "7.5", "sine", "440",
                                                                                  "vol", "0.5", "pad", "2.5", "0"}));
        return path;
    }

    std::shared_ptr<CallOutcome> process(const QByteArray& bytes, const char* mime, std::int64_t start,
                                         std::int64_t end, const char* profile) {
        return run("process", map({{"bytes", bytes},
                                   {"mime", mime},
                                   {"startMs", EncodableValue(static_cast<long long>(start))},
                                   {"endMs", EncodableValue(static_cast<long long>(end))},
                                   {"profile", profile}}));
    }

    // Decodes nothing: it stores the reply's bytes as they are under the name plus .m4a, for the
    // tools to read, and returns the same bytes. When the reply has none, it returns an empty
    // array and writes no file.
    QByteArray decodedResult(const std::shared_ptr<CallOutcome>& outcome, const QString& name) {
        const EncodableValue* bytes = outcome->value.member("bytes");
        if (!bytes || !bytes->bytes()) return {};
        audio_tools::writeFile(clip(name + ".m4a"), *bytes->bytes());
        return *bytes->bytes();
    }
};

TEST_F(AudioProcessingClipTest, InspectOfSpeechMatchesSox) {
    ASSERT_TRUE(audio_tools::speak(clip("speech.wav"), "Dobar dan, ovo je kartica za učenje."));
    const double soxMs = audio_tools::soxSeconds(clip("speech.wav")) * 1000;
    // Makes sure that there is a clip of sensible length to compare with; a failed measurement
    // near zero could otherwise agree with a wrong reply.
    ASSERT_GT(soxMs, 1000);
    auto outcome = run("inspect", map({{"bytes", audio_tools::readFile(clip("speech.wav"))}, {"mime", "audio/wav"}}));
    ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
    EXPECT_NEAR(double(integer(outcome->value, "durationMs")), soxMs, 1.0);
    EXPECT_EQ(integer(outcome->value, "bitrate"), 352'800);  // 22,050 Hz, 16 bit, mono
}

TEST_F(AudioProcessingClipTest, InspectOfCompressedClipsCountsTheAudibleLength) {
    // All three compressed clips are made from this one wave, so the same 10,000 ms are expected
    // of each, whatever its codec adds at the ends.
    const QString tone = silenceThenTone("tone.wav", {"-r", "44100", "-c", "2"});
    ASSERT_TRUE(audio_tools::convert(tone, clip("cbr.mp3"), {"-c:a", "libmp3lame", "-b:a", "128k"}));
    // Variable rate without a Xing header: the header's guess would say about 9.2 s.
    ASSERT_TRUE(audio_tools::convert(tone, clip("vbr.mp3"), {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}));
    ASSERT_TRUE(audio_tools::convert(tone, clip("tone.m4a"), {"-c:a", "aac", "-b:a", "128k"}));
    struct Case {
        const char* file;
        const char* mime;
        double toleranceMs;  // an MP3 ends on a whole frame of 26 ms, plus the encoder's padding
    };
    for (const Case& c : {Case{"cbr.mp3", "audio/mpeg", 60}, Case{"vbr.mp3", "audio/mpeg", 60},
                          Case{"tone.m4a", "audio/mp4", 1}}) {
        SCOPED_TRACE(c.file);
        auto outcome = run("inspect", map({{"bytes", audio_tools::readFile(clip(c.file))}, {"mime", c.mime}}));
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
        EXPECT_NEAR(double(integer(outcome->value, "durationMs")), 10'000, c.toleranceMs);
        // A loose lower bound for any of the codecs; it also catches the -1 that integer gives for
        // a missing bitrate.
        EXPECT_GT(integer(outcome->value, "bitrate"), 16'000);
    }
}

TEST_F(AudioProcessingClipTest, EncoderDelayAndPaddingOfAnMp3AreLeftOut) {
    // At 8 kHz a frame is 72 ms: the padding that the LAME tag states is most of one.
    for (const char* rate : {"8000", "22050"}) {
        SCOPED_TRACE(rate);
        const QString wav = clip(QStringLiteral("tone%1.wav").arg(rate));
        const QString mp3 = clip(QStringLiteral("tone%1.mp3").arg(rate));
        ASSERT_TRUE(audio_tools::synthesize(wav, {"-r", rate, "-c", "1", "--", "synth", "2", "sine", "440"}));
        ASSERT_TRUE(audio_tools::convert(wav, mp3, {"-c:a", "libmp3lame", "-b:a", "16k"}));
        auto outcome = run("inspect", map({{"bytes", audio_tools::readFile(mp3)}, {"mime", "audio/mpeg"}}));
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
        // 2 ms is far below one frame, 72 ms at 8 kHz and 26 ms at 22.05 kHz, so delay or padding
        // counted into the length would fail here.
        EXPECT_NEAR(double(integer(outcome->value, "durationMs")), 2000, 2);
    }
}

TEST_F(AudioProcessingClipTest, Mpeg4AudioOfOtherBrandsIsTakenAndRead) {
    const QString tone = silenceThenTone("tone.wav", {"-r", "16000", "-c", "1"});
    struct Case {
        const char* file;
        QStringList options;
        const char* brand;
    };
    for (const Case& c : {Case{"mp41.m4a", {"-c:a", "aac", "-brand", "mp41"}, "mp41"},
                          Case{"phone.3gp", {"-c:a", "aac", "-f", "3gp"}, "3gp4"}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(audio_tools::convert(tone, clip(c.file), c.options));
        const QByteArray bytes = audio_tools::readFile(clip(c.file));
        // Bytes 8 to 11 of an MPEG-4 file hold its major brand, after the size and type of the
        // ftyp box. Checking it first makes sure that the converter wrote the brand this case is
        // about.
        ASSERT_EQ(bytes.mid(8, 4), c.brand);
        EXPECT_EQ(audioMime(bytes), std::optional<QString>("audio/mp4"));
        auto inspected = run("inspect", map({{"bytes", bytes}, {"mime", "audio/mp4"}}));
        ASSERT_EQ(inspected->kind, CallOutcome::Kind::Success) << inspected->message.toStdString();
        EXPECT_NEAR(double(integer(inspected->value, "durationMs")), 10'000, 5);
        auto processed = process(bytes, "audio/mp4", 2500, 3500, "speech");
        ASSERT_EQ(processed->kind, CallOutcome::Kind::Success) << processed->message.toStdString();
        EXPECT_NEAR(double(integer(processed->value, "durationMs")), 1000, 5);
    }
}

TEST_F(AudioProcessingClipTest, ProcessCutsExactlyTheSelectionForBothProfiles) {
    const QString tone = silenceThenTone("tone.wav", {"-r", "48000", "-c", "2"});
    const QByteArray wav = audio_tools::readFile(tone);
    struct Case {
        const char* profile;
        const char* channels;
        // Both upper bounds lie far below the input's bitrate, so a reply that merely repeated the
        // input's figure would fail.
        std::int64_t minBitrate, maxBitrate;
    };
    for (const Case& c : {Case{"speech", "1", 60'000, 110'000}, Case{"music", "2", 120'000, 210'000}}) {
        SCOPED_TRACE(c.profile);
        auto outcome = process(wav, "audio/wav", 2500, 7500, c.profile);
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
        // Also writes the .m4a file that the probes and the decoding below read, so it has to come
        // before them.
        const QByteArray m4a = decodedResult(outcome, c.profile);
        EXPECT_EQ(audioMime(m4a), std::optional<QString>("audio/mp4"));
        EXPECT_EQ(m4a.mid(8, 4), "M4A ");
        EXPECT_EQ(outcome->value.member("mime")->string() ? *outcome->value.member("mime")->string() : QString(),
                  "audio/mp4");
        // The reply describes the new clip, not the 10 s input of 1,536 kbit/s.
        EXPECT_NEAR(double(integer(outcome->value, "durationMs")), 5000, 5);
        EXPECT_GE(integer(outcome->value, "bitrate"), c.minBitrate);
        EXPECT_LE(integer(outcome->value, "bitrate"), c.maxBitrate);
        const QString m4aPath = clip(QString::fromUtf8(c.profile) + ".m4a");
        // Codec, rate and channels are read by an outside tool, so they do not rest on the
        // service's own account of its output.
        EXPECT_EQ(audio_tools::probeStream(m4aPath, "codec_name"), "aac");
        EXPECT_EQ(audio_tools::probeStream(m4aPath, "sample_rate"), "44100");
        EXPECT_EQ(audio_tools::probeStream(m4aPath, "channels"), c.channels);
        // The cut starts where the tone starts: no silence at its head.
        const QString decoded = clip(QString::fromUtf8(c.profile) + "_decoded.wav");
        ASSERT_TRUE(audio_tools::convert(m4aPath, decoded, {}));
        // Looks at the first 20 ms only. A cut that began 20 ms or more too early would have
        // nothing but silence there, though the total length would still be right.
        EXPECT_GT(audio_tools::rmsAmplitude(decoded, 0.0, 0.02), 0.2);
    }
}

TEST_F(AudioProcessingClipTest, ProcessOfMp3LeavesItsStartOffsetOut) {
    const QString tone = silenceThenTone("tone.wav", {"-r", "44100", "-c", "1"});
    ASSERT_TRUE(audio_tools::convert(tone, clip("tone.mp3"), {"-c:a", "libmp3lame", "-b:a", "128k"}));
    // [2,450, 2,500) is silence, the next 50 ms are tone; 25 ms off would show in both.
    auto silent = process(audio_tools::readFile(clip("tone.mp3")), "audio/mpeg", 2300, 2490, "speech");
    ASSERT_EQ(silent->kind, CallOutcome::Kind::Success) << silent->message.toStdString();
    decodedResult(silent, "silent");
    ASSERT_TRUE(audio_tools::convert(clip("silent.m4a"), clip("silent.wav"), {}));
    // The window lies 150 to 180 ms into the cut, which is 2,450 to 2,480 ms of the source. A cut
    // shifted 25 ms late would cover 2,475 to 2,505 ms instead: 5 ms of tone in 30 give an RMS of
    // about 0.14, well over the limit.
    EXPECT_LT(audio_tools::rmsAmplitude(clip("silent.wav"), 0.15, 0.03), 0.05);

    auto loud = process(audio_tools::readFile(clip("tone.mp3")), "audio/mpeg", 2500, 2700, "speech");
    ASSERT_EQ(loud->kind, CallOutcome::Kind::Success) << loud->message.toStdString();
    decodedResult(loud, "loud");
    ASSERT_TRUE(audio_tools::convert(clip("loud.m4a"), clip("loud.wav"), {}));
    // The opposite direction: a cut shifted 25 ms early would begin at 2,475 ms, and its first 20
    // ms would be all silence.
    EXPECT_GT(audio_tools::rmsAmplitude(clip("loud.wav"), 0.0, 0.02), 0.2);
}

// Boundaries of the selection against a clip of exactly 10,000 ms.
struct SelectionCase {
    const char* name;
    std::int64_t start, end;
    bool accepted;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class AudioProcessingSelectionTest : public AudioProcessingClipTest,
                                     public ::testing::WithParamInterface<SelectionCase> {};

// Range values of the right type pass the call's checks whatever their size. They can be compared
// with the clip only once it has been read, so the refusal comes from the job and carries its
// general code instead of invalid_range.
TEST_P(AudioProcessingSelectionTest, SelectionMustLieInsideTheClipAndLastATenthOfASecond) {
    const SelectionCase& c = GetParam();
    ASSERT_TRUE(audio_tools::synthesize(clip("tone.wav"), {"-r", "8000", "-c", "1", "--", "synth", "10", "sine", "440"}));
    auto outcome = process(audio_tools::readFile(clip("tone.wav")), "audio/wav", c.start, c.end, "speech");
    if (c.accepted) {
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Success) << outcome->message.toStdString();
        // Compares with the length of the selection, so a reply that gave the length of the whole
        // 10 s clip would fail, except in a case that selected all of it.
        EXPECT_NEAR(double(integer(outcome->value, "durationMs")), double(c.end - c.start), 3);
    } else {
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
        EXPECT_EQ(outcome->code, "audio_processing_failed");
        EXPECT_EQ(outcome->message, "Odaberi barem 0,1 sekundu zvuka unutar snimke.");
    }
}

// Each refused case breaks a rule by as little as possible: 99 ms where 100 pass, an end of 10,001
// where 10,000 passes, a start of -1 with a length that would do. Reversed has a difference of
// -100 ms, so it must be judged with its sign and not by its size.
INSTANTIATE_TEST_SUITE_P(Boundaries, AudioProcessingSelectionTest,
                         ::testing::Values(SelectionCase{"Exactly100Ms", 1000, 1100, true},
                                           SelectionCase{"Only99Ms", 1000, 1099, false},
                                           SelectionCase{"EndAtLength", 9000, 10'000, true},
                                           SelectionCase{"EndPastLength", 9000, 10'001, false},
                                           SelectionCase{"NegativeStart", -1, 500, false},
                                           SelectionCase{"Reversed", 600, 500, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioProcessingClipTest, SelectionLongerThanTenMegabytesOfAacIsRefused) {
    // 8 kHz, 8 bit: a quarter of an hour in 7 MB.
    ASSERT_TRUE(audio_tools::synthesize(clip("long.wav"),
                                        {"-r", "8000", "-c", "1", "-b", "8", "--", "synth", "870", "sine", "300"}));
    const QByteArray wav = audio_tools::readFile(clip("long.wav"));
    // Both ends lie inside the clip's 870 s, so the refusal is for the size of the result and not
    // for the range. Music reaches the limit at about half the length of speech.
    for (const auto& [profile, end] : {std::pair{"speech", 868'353}, std::pair{"music", 434'177}}) {
        SCOPED_TRACE(profile);
        auto outcome = process(wav, "audio/wav", 0, end, profile);
        ASSERT_EQ(outcome->kind, CallOutcome::Kind::Error);
        EXPECT_EQ(outcome->message, "Odabrani zvuk je predug. Izreži kraći dio snimke.");
    }
    // One millisecond less passes that check (a longer start keeps the work small).
    auto music = process(wav, "audio/wav", 1000, 1000 + 434'176, "music");
    // Only this one message is ruled out; with the case above it places the limit for music
    // between 434,176 and 434,177 ms. The selection ends at 435,176 ms, still inside the clip.
    EXPECT_NE(music->message, "Odabrani zvuk je predug. Izreži kraći dio snimke.");
}

TEST_F(AudioProcessingClipTest, ClosingWhileAJobRunsSendsNoReplyAndLeavesNoFile) {
    auto ended = std::make_shared<std::atomic_bool>(false);
    // Closing waits for the worker as long as a hang would take, so that whether it joins depends
    // on the worker seeing the flag, not on how fast this machine gets there.
    startService(
        [ended](std::function<void()> body) {
            // The flag is shared with the thread instead of referring to a local of the test, so
            // it stays valid even if the worker were let go and outlived the test.
            return std::thread([ended, body = std::move(body)] {
                body();
                *ended = true;
            });
        },
        {.closingWait = std::chrono::minutes(10)});
    // Four minutes of 16-bit stereo at 48 kHz are about 46 MB, under the 52,428,800 bytes a call
    // may carry, and give the job enough work to be still running when the service closes.
    ASSERT_TRUE(audio_tools::synthesize(clip("long.wav"),
                                        {"-r", "48000", "-c", "2", "-b", "16", "--", "synth", "240", "sine", "300"}));
    auto outcome = call(kChannel, "process",
                        map({{"bytes", audio_tools::readFile(clip("long.wav"))},
                             {"mime", "audio/wav"},
                             {"startMs", 0},
                             {"endMs", 240'000},
                             {"profile", "music"}}));
    // Starts the job without waiting for it, unlike run, which would return only after the answer.
    link_.deliverPending();
    ASSERT_FALSE(outcome->answered());
    service_.reset();  // joins the worker, which sees the closing flag between packets
    pumpEvents();
    link_.deliverPending();
    EXPECT_FALSE(outcome->answered()) << outcome->code.toStdString() << " " << outcome->message.toStdString();
    EXPECT_EQ(doneMessages_, 0) << "the worker was not told that the service closed";
    // Joined rather than let go: the worker saw the flag and ended the job before closing gave up on it.
    EXPECT_TRUE(*ended);
    // Meaningful only once the worker has ended; one still running could have its files open or
    // make new ones.
    EXPECT_TRUE(hostFiles().isEmpty()) << hostFiles().join(", ").toStdString();
}

}  // namespace
