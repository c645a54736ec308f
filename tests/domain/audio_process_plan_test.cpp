/*
 * Pins down when a clip is kept as it is, encoded again or refused, and what an encoded result
 * must look like to be accepted. Table rows run through one parameterised test, which builds bytes
 * with a matching signature, asks planProcess for a decision and turns either the plan or the
 * FormatError message into a single text to compare. The later tests call the checks on processed
 * bytes and duration directly. Many rows sit in pairs on both sides of a limit, so moving a limit
 * means moving both rows.
 */
#include "domain/audio_process_plan.h"
#include "domain/format_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

using audio_process::Plan;

// Apart from the signature the clip is all zeros, and a kind outside these three, such as "none",
// gets no signature. The size must be at least 12 for wav and m4a, since that many bytes are
// copied in.
QByteArray clip(const char* kind, qint64 size) {
    QByteArray bytes(size, '\0');
    if (!std::strcmp(kind, "wav")) memcpy(bytes.data(), "RIFF\0\0\0\0WAVE", 12);
    else if (!std::strcmp(kind, "mp3")) memcpy(bytes.data(), "ID3", 3);
    else if (!std::strcmp(kind, "m4a")) memcpy(bytes.data(), "\0\0\0\x18" "ftypM4A ", 12);
    return bytes;
}

struct Case {
    const char* name;
    const char* kind;
    qint64 size;
    const char* mime;
    qint64 durationMs;
    AudioQuality quality;
    qint64 startMs, endMs;
    const char* expected;  // "keep", "encode" or the sentence
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PlanProcess : public ::testing::TestWithParam<Case> {};

TEST_P(PlanProcess, DecidesOrRefuses) {
    const Case& c = GetParam();
    const QByteArray bytes = clip(c.kind, c.size);
    QString outcome;
    try {
        const Plan plan = audio_process::planProcess(SharedBytes(bytes), QString::fromUtf8(c.mime), c.durationMs,
                                                     c.quality, c.startMs, c.endMs);
        outcome = plan == Plan::keep ? QStringLiteral("keep") : QStringLiteral("encode");
    } catch (const FormatError& e) {
        outcome = e.message();
    }
    EXPECT_EQ(outcome, QString::fromUtf8(c.expected));
}

constexpr auto S = AudioQuality::speech;
constexpr auto M = AudioQuality::music;
constexpr auto O = AudioQuality::original;
// Besides selections under 100 ms, the table expects this sentence for a range outside the clip, a
// declared type that differs from the bytes, unrecognised bytes and input over 50 MiB.
const char* kTooShort = "Odaberi barem desetinku sekunde zvuka.";
const char* kTrimOriginal = "Za izrezivanje odaberi Govor ili Glazba.";
const char* kOriginalTooBig = "Izvorni zvuk prelazi 10 MB. Odaberi Govor ili Glazba.";
const char* kTooLong = "Odabrani dio je predug. Skrati zapis ili odaberi Govor (najviše 10 MB po zapisu).";

// The rate is size times 8 over the seconds: 1,300,000 bytes in 100 s is exactly 104,000 bit/s and
// is kept for speech, while one byte more gives 104,000.08 and must be encoded, so a rate rounded
// down before comparing would fail. An untrimmed m4a of up to 512 KiB is kept even at 3,200,000
// bit/s (400,000 bytes in 1 s). For speech and music the selected length is what gets too long,
// with speech allowed twice as much: 868,352 ms against 434,176.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PlanProcess,
    ::testing::Values(
        // 2,000,000 bytes over 100 s is 160,000 bit/s: above speech's 104,000, below music's 208,000.
        Case{"mp3 160 kbit/s speech", "mp3", 2'000'000, "audio/mpeg", 100'000, S, 0, 100'000, "encode"},
        Case{"mp3 160 kbit/s music", "mp3", 2'000'000, "audio/mpeg", 100'000, M, 0, 100'000, "keep"},
        Case{"mp3 at 104,000 bit/s speech", "mp3", 1'300'000, "audio/mpeg", 100'000, S, 0, 100'000, "keep"},
        Case{"mp3 just above 104,000 bit/s", "mp3", 1'300'001, "audio/mpeg", 100'000, S, 0, 100'000, "encode"},
        Case{"mp3 at 208,000 bit/s music", "mp3", 2'600'000, "audio/mpeg", 100'000, M, 0, 100'000, "keep"},
        Case{"mp3 just above 208,000 bit/s", "mp3", 2'600'001, "audio/mpeg", 100'000, M, 0, 100'000, "encode"},
        Case{"wav 300 KB speech", "wav", 300'000, "audio/wav", 9'000, S, 0, 9'000, "encode"},
        Case{"wav 300 KB music", "wav", 300'000, "audio/wav", 9'000, M, 0, 9'000, "encode"},
        Case{"wav 300 KB original", "wav", 300'000, "audio/wav", 9'000, O, 0, 9'000, "keep"},
        Case{"m4a 400 KB at any rate", "m4a", 400'000, "audio/mp4", 1'000, S, 0, 1'000, "keep"},
        Case{"m4a of exactly 512 KiB", "m4a", 524'288, "audio/mp4", 1'000, S, 0, 1'000, "keep"},
        Case{"m4a one byte over 512 KiB", "m4a", 524'289, "audio/mp4", 1'000, S, 0, 1'000, "encode"},
        Case{"compact but trimmed", "m4a", 400'000, "audio/mp4", 10'000, S, 0, 9'000, "encode"},
        Case{"original of exactly 10 MiB", "wav", 10'485'760, "audio/wav", 300'000, O, 0, 300'000, "keep"},
        Case{"original over 10 MiB", "wav", 10'485'761, "audio/wav", 300'000, O, 0, 300'000, kOriginalTooBig},
        Case{"compact mp3 over 10 MiB", "mp3", 10'485'761, "audio/mpeg", 900'000, M, 0, 400'000, "encode"},
        Case{"original trimmed", "wav", 300'000, "audio/wav", 9'000, O, 0, 8'000, kTrimOriginal},
        Case{"selection of exactly 100 ms", "wav", 300'000, "audio/wav", 9'000, S, 1'000, 1'100, "encode"},
        Case{"selection of 99 ms", "wav", 300'000, "audio/wav", 9'000, S, 1'000, 1'099, kTooShort},
        Case{"handles that meet", "wav", 300'000, "audio/wav", 9'000, S, 4'000, 4'000, kTooShort},
        Case{"negative start", "wav", 300'000, "audio/wav", 9'000, S, -1, 5'000, kTooShort},
        Case{"end past the duration", "wav", 300'000, "audio/wav", 9'000, S, 0, 9'001, kTooShort},
        Case{"declared type differs", "wav", 300'000, "audio/mpeg", 9'000, S, 0, 9'000, kTooShort},
        Case{"not audio at all", "none", 300'000, "audio/wav", 9'000, S, 0, 9'000, kTooShort},
        Case{"over 50 MiB", "wav", 52'428'801, "audio/wav", 900'000, S, 0, 10'000, kTooShort},
        Case{"speech 868,352 ms", "wav", 30'000'000, "audio/wav", 900'000, S, 0, 868'352, "encode"},
        Case{"speech 868,353 ms", "wav", 30'000'000, "audio/wav", 900'000, S, 0, 868'353, kTooLong},
        Case{"music 434,176 ms", "wav", 30'000'000, "audio/wav", 900'000, M, 0, 434'176, "encode"},
        Case{"music 434,177 ms", "wav", 30'000'000, "audio/wav", 900'000, M, 0, 434'177, kTooLong},
        // Six hours of music: the estimate 518,400,000,000 / 8000 needs 64 bits on the way.
        Case{"six hours of music", "wav", 30'000'000, "audio/wav", 21'600'000, M, 0, 21'600'000, kTooLong}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest accepts only letters, digits and underscores here and wants unique names, so
        // two rows must differ in more than punctuation: "a/b" and "a b" would both become "a_b".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ProcessedAudio, BytesMustBeMpeg4AudioOfTheDeclaredType) {
    const char* refused = "Obrađeni zvuk nije valjan ili prelazi 10 MB.";
    QByteArray m4a(2048, '\0');
    // The literal is split because "f" is a hex digit: written together, \x18 would swallow it.
    // The explicit length is needed as the signature starts with zero bytes.
    memcpy(m4a.data(), "\0\0\0\x18" "ftypM4A ", 12);
    const QString mp4 = QStringLiteral("audio/mp4");
    // This pair passes, so each refusal below comes from the one argument that was changed.
    EXPECT_NO_THROW(audio_process::checkProcessedBytes(&m4a, &mp4));
    auto message = [](const QByteArray* b, const QString* m) {
        try {
            audio_process::checkProcessedBytes(b, m);
        } catch (const FormatError& e) {
            return e.message();
        }
        // An empty string means nothing was thrown, which can't equal the expected sentence.
        return QString();
    };
    const QString wavType = QStringLiteral("audio/wav");
    QByteArray wav(2048, '\0');
    memcpy(wav.data(), "RIFF\0\0\0\0WAVE", 12);
    // Copying first keeps the valid signature and leaves m4a at 2048 bytes, so only the size, one
    // byte over 10 MiB, can cause the refusal.
    QByteArray big = m4a;
    big.resize(10'485'761);
    EXPECT_EQ(message(nullptr, &mp4), QString::fromUtf8(refused));
    EXPECT_EQ(message(&m4a, nullptr), QString::fromUtf8(refused));
    EXPECT_EQ(message(&m4a, &wavType), QString::fromUtf8(refused));
    EXPECT_EQ(message(&wav, &mp4), QString::fromUtf8(refused));
    EXPECT_EQ(message(&big, &mp4), QString::fromUtf8(refused));
}

TEST(ProcessedAudio, DurationWithinOneAndAHalfSeconds) {
    struct Case {
        qint64 newMs;
        bool accepted;
    };
    // The selection passed below runs from 2,000 to 12,000 ms, so 10,000 is expected and 8,500 to
    // 11,500 is accepted, both ends included.
    const Case cases[] = {{10'000, true}, {11'500, true}, {8'500, true}, {11'501, false}, {8'499, false}};
    for (const Case& c : cases) {
        bool accepted = true;
        try {
            audio_process::checkProcessedDuration(c.newMs, 2'000, 12'000);
        } catch (const FormatError& e) {
            accepted = false;
            EXPECT_EQ(e.message(), QStringLiteral("Obrađeni zvuk nema očekivano trajanje."));
        }
        EXPECT_EQ(accepted, c.accepted) << c.newMs;
    }
}

TEST(AudioQualityNames, ProfileNamesAndTextForm) {
    EXPECT_EQ(audioQualityName(AudioQuality::speech), QStringLiteral("speech"));
    EXPECT_EQ(audioQualityName(AudioQuality::music), QStringLiteral("music"));
    EXPECT_EQ(audioQualityText(AudioQuality::original), QStringLiteral("AudioQuality.original"));
}

}  // namespace
