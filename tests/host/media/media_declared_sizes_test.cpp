#include "platform/media_declared_sizes.h"
#include "support/audio_tools.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace mt = media_transcoder;
using audio_tools::id3Tag;
using audio_tools::riffChunk;
using audio_tools::riffWave;

const QByteArray kFormat = riffChunk("fmt ", audio_tools::waveFormat(1, 1, 8000, 16));
const QByteArray kAudio = riffChunk("data", QByteArray(1600, '\0'));
const QByteArray kInfo = riffChunk("LIST", "INFO" + riffChunk("INAM", "Naslov"));
// A LIST that claims 100 kB and holds 20 bytes.
const QByteArray kOverclaimingList = riffChunk("LIST", "INFO" + riffChunk("INAM", "Naslov"), 100'000);

struct SizeCase {
    const char* name;
    std::function<QByteArray()> clip;
    mt::Container container;
    bool fits;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class DeclaredSizesTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DeclaredSizesTest, SizesTheDemuxerAllocatesMustFitInTheClip) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(mt::declaredSizesFit(c.clip(), c.container), c.fits);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, DeclaredSizesTest,
    ::testing::Values(
        SizeCase{"PlainWave", [] { return riffWave(kFormat + kAudio); }, mt::Container::Wav, true},
        SizeCase{"InfoThatFits", [] { return riffWave(kFormat + kInfo + kAudio); }, mt::Container::Wav, true},
        SizeCase{"InfoAfterTheAudio", [] { return riffWave(kFormat + kAudio + kInfo); }, mt::Container::Wav, true},
        // A recording cut short, and audio that runs to the end of the file.
        SizeCase{"TruncatedAudio", [] { return riffWave(kFormat + riffChunk("data", QByteArray(160, 1), 1'000'000)); },
                 mt::Container::Wav, true},
        SizeCase{"AudioOfUnknownLength",
                 [] { return riffWave(kFormat + riffChunk("data", QByteArray(160, 1), 0xffffffffu) + kOverclaimingList); },
                 mt::Container::Wav, true},
        // The demuxer skips chunks it does not know, whatever they claim.
        SizeCase{"UnknownChunkClaimsMore", [] { return riffWave(kFormat + kAudio + riffChunk("junk", "x", 1'000'000'000)); },
                 mt::Container::Wav, true},
        SizeCase{"OverclaimingInfoAfterTheAudio", [] { return audio_tools::overclaimingInfoWave(); }, mt::Container::Wav,
                 false},
        SizeCase{"OverclaimingInfoBeforeTheAudio", [] { return riffWave(kFormat + kOverclaimingList + kAudio); },
                 mt::Container::Wav, false},
        // The walk keeps to the pad byte of an odd chunk, so it finds the LIST after it.
        SizeCase{"OverclaimingInfoAfterAnOddChunk",
                 [] { return riffWave(kFormat + riffChunk("note", "abc") + kOverclaimingList + kAudio); },
                 mt::Container::Wav, false},
        SizeCase{"OverclaimingCodingHistory", [] { return riffWave(kFormat + riffChunk("bext", "x", 50'000'000) + kAudio); },
                 mt::Container::Wav, false},
        SizeCase{"Id3ChunkThatFits", [] { return riffWave(kFormat + kAudio + riffChunk("id3 ", id3Tag(4, "abcd"))); },
                 mt::Container::Wav, true},
        // The chunk fits, the tag inside it claims 200 MB.
        SizeCase{"Id3ChunkWithOverclaimingTag",
                 [] { return riffWave(kFormat + kAudio + riffChunk("ID3 ", id3Tag(200'000'000, "abcd"))); },
                 mt::Container::Wav, false},
        // Every demuxer reads the tags at the start first; the WAV's chunks follow them.
        SizeCase{"LeadingTagThatFits", [] { return id3Tag(20, QByteArray(20, 'x')) + QByteArray(400, '\xff'); },
                 mt::Container::Mp3, true},
        SizeCase{"LeadingTagClaimsMore", [] { return id3Tag(250'000'000, QByteArray(20, 'x')) + QByteArray(400, '\xff'); },
                 mt::Container::Mp3, false},
        SizeCase{"SecondLeadingTagClaimsMore",
                 [] { return id3Tag(4, "abcd") + id3Tag(250'000'000, QByteArray(20, 'x')) + QByteArray(400, '\xff'); },
                 mt::Container::Mp4, false},
        SizeCase{"OverclaimingInfoAfterALeadingTag",
                 [] { return id3Tag(3, "abc") + riffWave(kFormat + kOverclaimingList + kAudio); }, mt::Container::Wav,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
