#pragma once

#include "platform/media_transcoder.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// Whether the sizes that a clip's headers declare fit inside the clip. The demuxers allocate some
// of them before they read (an ID3v2 tag's frames, a RIFF "LIST" of INFO tags, a "bext" coding
// history), so a header of a few bytes that claims gigabytes would reserve and zero them. Only
// what the demuxers read that way is looked at: a truncated "data" chunk (a recording cut short)
// or a chunk they skip may claim more than is there.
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
    return at >= 0 && bytes.size() - at >= 4 && QByteArrayView(bytes).sliced(qsizetype(at), 4) == QByteArrayView(tag, 4);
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

}  // namespace declared_sizes

inline bool declaredSizesFit(const QByteArray& bytes, Container container) {
    // Every demuxer first reads the ID3v2 tags at the start of the clip.
    std::int64_t afterTags = 0;
    if (!declared_sizes::id3TagsFit(bytes, afterTags, bytes.size())) return false;
    return container != Container::Wav || declared_sizes::riffChunksFit(bytes, afterTags);
}

}  // namespace media_transcoder
