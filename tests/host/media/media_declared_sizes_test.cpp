#include "platform/media_declared_sizes.h"
#include "support/audio_tools.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

// MPEG-4 boxes: the size, the type and the body; a full box's body starts with version and flags.
QByteArray be32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
QByteArray box(const char* type, const QByteArray& body, std::optional<quint32> declaredSize = {}) {
    return be32(declaredSize.value_or(quint32(8 + body.size()))) + QByteArray(type, 4) + body;
}
QByteArray fullBox(const char* type, quint32 versionAndFlags, const QByteArray& body) {
    return box(type, be32(versionAndFlags) + body);
}
// A table of `count` entries, of which `present` bytes are there.
QByteArray table(const char* type, quint32 count, qsizetype present) {
    return fullBox(type, 0, be32(count) + QByteArray(present, '\0'));
}
const QByteArray kFileType = box("ftyp", "M4A \0\0\0\0M4A isom");
// A file of one track whose sample tables are `tables`.
QByteArray mp4(const QByteArray& tables) {
    return kFileType + box("moov", box("trak", box("mdia", box("minf", box("stbl", tables)))));
}
const QByteArray kTablesThatFit = table("stco", 2, 8) + fullBox("stsz", 0, be32(0) + be32(2) + QByteArray(8, 1)) +
                                  table("stsc", 1, 12) + table("stts", 1, 8);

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
                 false},
        SizeCase{"Mp4TablesThatFit", [] { return mp4(kTablesThatFit); }, mt::Container::Mp4, true},
        // 8 million chunk offsets in 8 bytes: 64 MB for each track of a file of a kilobyte.
        SizeCase{"Mp4ChunkOffsetsClaimMore", [] { return mp4(table("stco", 8'000'000, 8)); }, mt::Container::Mp4, false},
        SizeCase{"Mp4SampleSizesClaimMore", [] { return mp4(fullBox("stsz", 0, be32(0) + be32(1'000'000) + be32(5))); },
                 mt::Container::Mp4, false},
        SizeCase{"Mp4OneSizeForTheSamplesThere", [] { return mp4(fullBox("stsz", 0, be32(1) + be32(10))); },
                 mt::Container::Mp4, true},
        SizeCase{"Mp4OneSizeForMoreThanTheFile", [] { return mp4(fullBox("stsz", 0, be32(1000) + be32(1'000'000))); },
                 mt::Container::Mp4, false},
        // The table's own box claims the room, but the demuxer cuts it to what its parent holds.
        SizeCase{"Mp4TableCutToItsParent",
                 [] { return mp4(box("stco", be32(0) + be32(1'000'000) + QByteArray(8, 0), 8 + 8 + 4'000'000)); },
                 mt::Container::Mp4, false},
        SizeCase{"Mp4TableTooShortForItsCount", [] { return mp4(fullBox("stco", 0, {})) + be32(500'000); },
                 mt::Container::Mp4, false},
        SizeCase{"Mp4AfterABoxOfLargeSize",
                 [] {
                     const QByteArray free = be32(1) + "free" + be32(0) + be32(24) + QByteArray(8, 0);
                     return free + mp4(table("stco", 8'000'000, 8));
                 },
                 mt::Container::Mp4, false},
        SizeCase{"Mp4FragmentWithDefaultSizes",
                 [] { return kFileType + box("moof", box("traf", fullBox("trun", 0, be32(5)))) + box("mdat", "12345"); },
                 mt::Container::Mp4, true},
        // Sizes and durations for a million samples, with a data offset, in 8 bytes.
        SizeCase{"Mp4FragmentSamplesClaimMore",
                 [] { return kFileType + box("moof", box("traf", fullBox("trun", 0x301, be32(1'000'000) + be32(0) + QByteArray(8, 0)))); },
                 mt::Container::Mp4, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
