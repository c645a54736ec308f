#pragma once

#include "platform/media_transcoder.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

// Whether the sizes that a clip's headers declare fit inside the clip. The demuxers allocate some
// of them before they read (an ID3v2 tag's frames, a RIFF "LIST" of INFO tags, a "bext" coding
// history, the sample tables of an MPEG-4 file), so a header of a few bytes that claims gigabytes
// would reserve and zero them. Only what the demuxers read that way is looked at: a truncated
// "data" chunk (a recording cut short) or a chunk they skip may claim more than is there.
namespace media_transcoder {
namespace declared_sizes {

inline std::uint32_t read32(const QByteArray& bytes, std::int64_t at, bool bigEndian) {
    const auto byte = [&](std::int64_t i) { return std::uint32_t(std::uint8_t(bytes[qsizetype(at + i)])); };
    return bigEndian ? byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)
                     : byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

inline std::uint64_t read64(const QByteArray& bytes, std::int64_t at) {
    return std::uint64_t(read32(bytes, at + 4, false)) << 32 | read32(bytes, at, false);
}

inline bool tagIs(const QByteArray& bytes, std::int64_t at, const char (&tag)[5]) {
    return at >= 0 && bytes.size() - at >= 4 &&
           QByteArrayView(bytes).sliced(qsizetype(at), 4) == QByteArrayView(tag, 4);
}

// ID3v2 tags one after another from `at`, as the libraries read them: each must end by `end`.
// Returns false for a tag that claims more; `at` is left after the last tag.
inline bool id3TagsFit(const QByteArray& bytes, std::int64_t& at, std::int64_t end) {
    constexpr std::int64_t kHeader = 10;
    for (;;) {
        if (end - at < kHeader) return true;
        const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
        // The libraries' own test for a tag header: anything else is not read as one.
        const bool header = h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] != 0xff && h[4] != 0xff &&
                            !((h[6] | h[7] | h[8] | h[9]) & 0x80);
        if (!header) return true;
        const std::int64_t size = std::int64_t(h[6]) << 21 | std::int64_t(h[7]) << 14 | std::int64_t(h[8]) << 7 | h[9];
        const std::int64_t footer = (h[3] == 4 && (h[5] & 0x10)) ? kHeader : 0;
        const std::int64_t tagEnd = at + kHeader + size + footer;
        if (tagEnd > end) return false;
        at = tagEnd;
    }
}

// The chunks of a RIFF WAVE file that starts at `start`, in the order the WAV demuxer walks them.
inline bool riffChunksFit(const QByteArray& bytes, std::int64_t start) {
    const std::int64_t size = bytes.size();
    if (size - start < 12 || !tagIs(bytes, start + 8, "WAVE")) return true;  // not read as WAV at all
    const bool bigEndian = tagIs(bytes, start, "RIFX");
    const bool rf64 = tagIs(bytes, start, "RF64");
    if (!bigEndian && !rf64 && !tagIs(bytes, start, "RIFF")) return true;
    std::int64_t at = start + 12;
    std::uint64_t rf64DataSize = 0;
    if (rf64) {
        // The 64-bit sizes come first; the "data" chunk's own size field is a placeholder.
        if (size - start < 20 + 24 || !tagIs(bytes, start + 12, "ds64")) return true;
        rf64DataSize = read64(bytes, start + 28);
        at = start + 20 + std::int64_t(read32(bytes, start + 16, false));
    }
    while (at >= 0 && size - at >= 8) {
        const std::uint32_t chunkSize = read32(bytes, at + 4, bigEndian);
        const std::int64_t body = at + 8;
        std::int64_t next = body + chunkSize;
        if (tagIs(bytes, at, "data")) {
            if (rf64) {
                if (rf64DataSize > std::uint64_t(size)) return true;
                next = body + std::int64_t(rf64DataSize);
            } else if (chunkSize == 0 || chunkSize == 0xffffffffu) {
                return true;  // the audio runs to the end
            }
        } else if (tagIs(bytes, at, "LIST") || tagIs(bytes, at, "list") || tagIs(bytes, at, "bext")) {
            if (next > size) return false;
        } else if (tagIs(bytes, at, "ID3 ") || tagIs(bytes, at, "id3 ")) {
            if (next > size) return false;
            std::int64_t tag = body;
            if (!id3TagsFit(bytes, tag, size)) return false;
        }
        if (next >= size) return true;
        at = next + ((next - start) & 1);  // chunks start on even offsets
    }
    return true;
}

inline std::uint64_t read64BigEndian(const QByteArray& bytes, std::int64_t at) {
    return std::uint64_t(read32(bytes, at, true)) << 32 | read32(bytes, at + 4, true);
}

inline bool mp4BoxesFit(const QByteArray& bytes, std::int64_t from, std::int64_t to, int depth);

// One box of an MPEG-4 file, body [body, end): a sample table's entries must fit in it.
inline bool mp4BoxFits(const QByteArray& bytes, std::int64_t type, std::int64_t body, std::int64_t end, int depth) {
    const auto is = [&](const char(&name)[5]) { return tagIs(bytes, type, name); };
    if (is("moov") || is("trak") || is("mdia") || is("minf") || is("stbl") || is("dinf") || is("edts") || is("moof") ||
        is("traf"))
        return depth >= 12 || mp4BoxesFit(bytes, body, end, depth + 1);  // deeper the demuxer refuses
    const std::int64_t fileSize = bytes.size();
    // A count at `at` of entries of `entryBytes` each that follow it; a table too short to hold
    // its count would take it from the next box.
    const auto tableFits = [&](std::int64_t at, std::int64_t entryBytes) {
        if (end - at < 4) return false;
        return std::int64_t(read32(bytes, at, true)) * entryBytes <= end - (at + 4);
    };
    if (is("stco") || is("stss") || is("stps")) return tableFits(body + 4, 4);
    if (is("co64") || is("stts") || is("ctts")) return tableFits(body + 4, 8);
    if (is("stsc") || is("dref")) return tableFits(body + 4, 12);  // a reference is a box of 12 bytes or more
    if (end - body < 4) return true;
    const std::uint8_t version = std::uint8_t(bytes[qsizetype(body)]);
    const std::uint32_t flags = read32(bytes, body, true) & 0xffffff;
    if (is("elst")) return tableFits(body + 4, version == 1 ? 20 : 12);
    if (is("sbgp")) return tableFits(body + 8 + (version == 1 ? 4 : 0), 8);
    if (is("saio")) return tableFits(body + 4 + (flags & 1 ? 8 : 0), version == 0 ? 4 : 8);
    if (is("saiz")) {
        const std::int64_t at = body + 4 + (flags & 1 ? 8 : 0);
        if (end - at < 1) return false;
        return bytes[qsizetype(at)] != 0 || tableFits(at + 1, 1);  // a default size needs no table
    }
    if (is("stsz")) {
        if (end - body < 12) return false;
        const std::int64_t sampleSize = read32(bytes, body + 4, true);
        if (sampleSize == 0) return tableFits(body + 8, 4);
        // One size for every sample: the samples themselves are in the file.
        return std::int64_t(read32(bytes, body + 8, true)) <= fileSize / sampleSize;
    }
    if (is("stz2")) {
        if (end - body < 12) return false;
        const std::int64_t bits = std::uint8_t(bytes[qsizetype(body + 7)]);
        return std::int64_t(read32(bytes, body + 8, true)) * bits <= 8 * (end - (body + 12));
    }
    if (is("trun")) {
        // The count, a data offset and first sample's flags when the flags say so, then the samples.
        const std::int64_t at = body + 4;
        if (end - at < 4) return false;
        const std::int64_t count = read32(bytes, at, true);
        const std::int64_t sampleBytes = 4 * std::popcount(flags & 0xf00);
        const std::int64_t samples = at + 4 + (flags & 1 ? 4 : 0) + (flags & 4 ? 4 : 0);
        if (sampleBytes > 0) return count * sampleBytes <= end - samples;
        // Sizes and durations by default: each sample still has a byte of its own in the file.
        return count <= fileSize;
    }
    return true;
}

// The boxes of [from, to), each cut to what its parent holds, as the MPEG-4 demuxer reads them.
inline bool mp4BoxesFit(const QByteArray& bytes, std::int64_t from, std::int64_t to, int depth) {
    std::int64_t at = from;
    while (to - at >= 8) {
        std::int64_t header = 8;
        std::int64_t size = read32(bytes, at, true);
        if (size == 1 && to - at >= 16) {
            const std::uint64_t large = read64BigEndian(bytes, at + 8);
            if (large > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return true;
            size = std::int64_t(large);
            header = 16;
        } else if (size == 0) {
            size = to - at;  // to the end of its parent
        }
        if (size < header) return true;  // the demuxer stops reading here
        const std::int64_t end = at + std::min(size, to - at);
        if (!mp4BoxFits(bytes, at + 4, at + header, end, depth)) return false;
        at = end;
    }
    return true;
}

}  // namespace declared_sizes

inline bool declaredSizesFit(const QByteArray& bytes, Container container) {
    // Every demuxer first reads the ID3v2 tags at the start of the clip.
    std::int64_t afterTags = 0;
    if (!declared_sizes::id3TagsFit(bytes, afterTags, bytes.size())) return false;
    switch (container) {
    case Container::Wav: return declared_sizes::riffChunksFit(bytes, afterTags);
    case Container::Mp4: return declared_sizes::mp4BoxesFit(bytes, afterTags, bytes.size(), 0);
    case Container::Mp3: return true;
    }
    return true;
}

}  // namespace media_transcoder
