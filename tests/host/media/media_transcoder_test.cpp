#include "audio_processing_service.h"
#include "media_channel_fixture.h"
#include "platform/media_transcoder.h"
#include "support/audio_tools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

// Clips whose stream changes part way: MP3 files joined byte for byte, as a user's tool (or
// `cat`) makes them. The decoder then hands out frames of another layout or rate than the first.
namespace joined_clip_tests {
namespace {

namespace mt = media_transcoder;

struct JoinedPart {
    int rate;
    int channels;
    // sox effects after the format: a tone, or silence and then a tone.
    QStringList effects;
};

struct JoinedCase {
    const char* name;
    std::vector<JoinedPart> parts;
};
void PrintTo(const JoinedCase& c, std::ostream* os) { *os << c.name; }

const QStringList kTwoSecondTone{"synth", "2", "sine", "440", "vol", "0.5"};
// One second of silence, then one of the tone.
const QStringList kSilenceThenTone{"synth", "1", "sine", "440", "vol", "0.5", "pad", "1", "0"};
// The same with the tone in the right channel only, so a part read as mono is heard as silence.
const QStringList kSilenceThenToneOnTheRight = kSilenceThenTone + QStringList{"remix", "0", "1"};
// A tone at half scale measures about 0.24 after any of the mixes here; silence measures 0.
constexpr double kLoud = 0.15;
constexpr double kSilent = 0.05;

class JoinedClipFiles {
public:
    bool usable() const { return folder_.isValid(); }
    QString path(const QString& name) const { return folder_.path() + QLatin1Char('/') + name; }

    // The parts made by sox, each encoded by ffmpeg on its own, then joined as bytes.
    QByteArray joinedMp3(const QString& name, const std::vector<JoinedPart>& parts) const {
        QByteArray joined;
        for (size_t i = 0; i < parts.size(); ++i) {
            const JoinedPart& part = parts[i];
            const QString stem = name + QString::number(i);
            QStringList arguments{"-r", QString::number(part.rate), "-c", QString::number(part.channels), "--"};
            if (!audio_tools::synthesize(path(stem + ".wav"), arguments + part.effects)) return {};
            if (!audio_tools::convert(path(stem + ".wav"), path(stem + ".mp3"), {"-c:a", "libmp3lame", "-b:a", "64k"}))
                return {};
            joined += audio_tools::readFile(path(stem + ".mp3"));
        }
        audio_tools::writeFile(path(name + ".mp3"), joined);
        return joined;
    }

private:
    QTemporaryDir folder_;
};

mt::StepWait generousWait() {
    static const std::atomic_bool never{false};
    return mt::StepWait(&never, std::chrono::minutes(10));
}

class MediaTranscoderJoinedTest : public ::testing::TestWithParam<JoinedCase> {
protected:
    void SetUp() override {
        const QString missing = audio_tools::missingProgram({"sox", "ffmpeg", "ffprobe"});
        if (!missing.isEmpty()) GTEST_SKIP() << "Needs " << missing.toStdString() << " on PATH";
        ASSERT_TRUE(files_.usable());
    }

    JoinedClipFiles files_;
};

TEST_P(MediaTranscoderJoinedTest, InspectAndTranscodeFollowTheChange) {
    const JoinedCase& c = GetParam();
    const QByteArray mp3 = files_.joinedMp3("joined", c.parts);
    ASSERT_FALSE(mp3.isEmpty());

    // Each part is 2 s; each file adds its own encoder delay and padding at the seam.
    const mt::AudioProperties properties = mt::readProperties(mp3, mt::Container::Mp3, generousWait());
    EXPECT_NEAR(double(properties.durationUs), 4'000'000, 150'000);

    for (const auto& [profile, channels] : {std::pair{mt::EncodeProfile{1, 96'000}, "1"},
                                            std::pair{mt::EncodeProfile{2, 192'000}, "2"}}) {
        SCOPED_TRACE(channels);
        const QByteArray m4a =
            mt::transcode(mp3, mt::Container::Mp3, 0, 4000, profile, 10'485'760, generousWait());
        const QString m4aPath = files_.path(QStringLiteral("out%1.m4a").arg(channels));
        ASSERT_TRUE(audio_tools::writeFile(m4aPath, m4a));
        EXPECT_EQ(audio_tools::probeStream(m4aPath, "sample_rate"), "44100");
        EXPECT_EQ(audio_tools::probeStream(m4aPath, "channels"), channels);
        const QString wavPath = files_.path(QStringLiteral("out%1.wav").arg(channels));
        ASSERT_TRUE(audio_tools::convert(m4aPath, wavPath, {}));
        // Both parts arrive at their own pace: the tone of each sits where it was heard.
        EXPECT_NEAR(audio_tools::soxSeconds(wavPath), 4.0, 0.05);
        EXPECT_GT(audio_tools::rmsAmplitude(wavPath, 0.5, 1.0), kLoud);
        const double silence = audio_tools::rmsAmplitude(wavPath, 2.2, 0.6);
        EXPECT_GE(silence, 0);  // measured at all
        EXPECT_LT(silence, kSilent);
        EXPECT_GT(audio_tools::rmsAmplitude(wavPath, 3.2, 0.6), kLoud);
    }
}

TEST_P(MediaTranscoderJoinedTest, SelectionInTheSecondPartIsCutWhereItWasHeard) {
    const JoinedCase& c = GetParam();
    const QByteArray mp3 = files_.joinedMp3("joined", c.parts);
    ASSERT_FALSE(mp3.isEmpty());
    // [2,300, 2,900) is silence of the second part; [3,200, 3,800) its tone.
    struct Cut {
        std::int64_t startMs, endMs;
        bool loud;
    };
    for (const Cut& cut : {Cut{2300, 2900, false}, Cut{3200, 3800, true}}) {
        SCOPED_TRACE(cut.startMs);
        const QByteArray m4a = mt::transcode(mp3, mt::Container::Mp3, cut.startMs, cut.endMs,
                                             mt::EncodeProfile{1, 96'000}, 10'485'760, generousWait());
        const QString stem = files_.path(QStringLiteral("cut%1").arg(cut.startMs));
        ASSERT_TRUE(audio_tools::writeFile(stem + ".m4a", m4a));
        ASSERT_TRUE(audio_tools::convert(stem + ".m4a", stem + ".wav", {}));
        EXPECT_NEAR(audio_tools::soxSeconds(stem + ".wav"), 0.6, 0.03);
        const double rms = audio_tools::rmsAmplitude(stem + ".wav", 0.05, 0.5);
        ASSERT_GE(rms, 0);  // measured at all
        if (cut.loud)
            EXPECT_GT(rms, kLoud);
        else
            EXPECT_LT(rms, kSilent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MediaTranscoderJoinedTest,
    ::testing::Values(JoinedCase{"StereoThenMono", {{44'100, 2, kTwoSecondTone}, {44'100, 1, kSilenceThenTone}}},
                      JoinedCase{"MonoThenStereo", {{44'100, 1, kTwoSecondTone}, {44'100, 2, kSilenceThenToneOnTheRight}}},
                      JoinedCase{"RateHalvedWithLayout", {{44'100, 2, kTwoSecondTone}, {22'050, 1, kSilenceThenTone}}},
                      JoinedCase{"RateHalved", {{44'100, 1, kTwoSecondTone}, {22'050, 1, kSilenceThenTone}}},
                      JoinedCase{"RateDoubled", {{22'050, 1, kTwoSecondTone}, {44'100, 1, kSilenceThenTone}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same clip through the channel: the application hears a reply, not a host that went away.
class MediaTranscoderChannelTest : public MediaChannelFixture {
protected:
    void SetUp() override {
        MediaChannelFixture::SetUp();
        service_ = std::make_unique<AudioProcessingService>(link_.hostSide(), &window_);
        window_.handler = [this](QEvent* event) { return service_ && service_->handleWindowMessage(event); };
    }

    std::unique_ptr<AudioProcessingService> service_;
};

TEST_F(MediaTranscoderChannelTest, JoinedClipIsInspectedAndProcessed) {
    const QString missing = audio_tools::missingProgram({"sox", "ffmpeg"});
    if (!missing.isEmpty()) GTEST_SKIP() << "Needs " << missing.toStdString() << " on PATH";
    JoinedClipFiles files;
    const QByteArray mp3 = files.joinedMp3("joined", {{44'100, 2, kTwoSecondTone}, {22'050, 1, kSilenceThenTone}});
    ASSERT_FALSE(mp3.isEmpty());
    auto inspected = call(QStringLiteral("skribbets/audio_processing"), "inspect",
                          EncodableValue(EncodableMap{{EncodableValue("bytes"), EncodableValue(mp3)},
                                                      {EncodableValue("mime"), EncodableValue("audio/mpeg")}}));
    ASSERT_TRUE(answered(inspected, 600000));
    ASSERT_EQ(inspected->kind, CallOutcome::Kind::Success) << inspected->message.toStdString();

    auto processed = call(QStringLiteral("skribbets/audio_processing"), "process",
                          EncodableValue(EncodableMap{{EncodableValue("bytes"), EncodableValue(mp3)},
                                                      {EncodableValue("mime"), EncodableValue("audio/mpeg")},
                                                      {EncodableValue("startMs"), EncodableValue(1000)},
                                                      {EncodableValue("endMs"), EncodableValue(3900)},
                                                      {EncodableValue("profile"), EncodableValue("music")}}));
    ASSERT_TRUE(answered(processed, 600000));
    ASSERT_EQ(processed->kind, CallOutcome::Kind::Success) << processed->message.toStdString();
    const EncodableValue* duration = processed->value.member(QStringLiteral("durationMs"));
    ASSERT_TRUE(duration && duration->toInteger());
    EXPECT_NEAR(double(*duration->toInteger()), 2900, 5);
}

}  // namespace
}  // namespace joined_clip_tests
