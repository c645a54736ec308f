#include "domain/media_type.h"

#include "domain/shared_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// `lead` holds the first bytes of `size` bytes: all of them, or at least the 16 the types need.
struct Leading {
    QByteArrayView lead;
    qint64 size;
    bool startsWith(qsizetype at, const char* text, qsizetype n) const {
        return size >= at + n && lead.size() >= at + n && std::memcmp(lead.data() + at, text, size_t(n)) == 0;
    }
};

std::optional<QString> imageMimeOf(const Leading& b, qint64 maxBytes) {
    if (b.size < 12 || b.size > maxBytes) return std::nullopt;
    if (b.startsWith(0, "\x89PNG\r\n\x1a\n", 8)) return QStringLiteral("image/png");
    if (b.startsWith(0, "\xFF\xD8\xFF", 3)) return QStringLiteral("image/jpeg");
    if (b.startsWith(0, "RIFF", 4) && b.startsWith(8, "WEBP", 4)) return QStringLiteral("image/webp");
    return std::nullopt;
}

// RIFF WAVE, or the same samples behind RF64's 64-bit sizes (recorders switch to it past 4 GB,
// and some write it for every file): the demuxer reads both.
bool isWave(const Leading& b) {
    return (b.startsWith(0, "RIFF", 4) || b.startsWith(0, "RF64", 4)) && b.startsWith(8, "WAVE", 4);
}

// Brands of ISO base media files that may hold MPEG-4 audio: iTunes audio and audiobooks, the
// MPEG-4 and ISO base brands, and the 3GPP and 3GPP2 brands of phones' voice recorders. Brands of
// video alone ("M4V ", "avc1") and unknown ones are not among them.
constexpr const char* kAudioBrands[] = {"M4A ", "M4B ", "mp42", "mp41", "isom", "iso2", "3gp4", "3gp5", "3gp6", "3g2a"};

// The compatible brands looked at are those within the first SharedBytes::kLeadSize bytes, so a
// stored clip, of which only those are at hand, is typed as its whole bytes are.
constexpr qsizetype kBrandBytes = SharedBytes::kLeadSize;

bool audioBrandAt(const Leading& b, qsizetype at) {
    for (const char* brand : kAudioBrands)
        if (b.startsWith(at, brand, 4)) return true;
    return false;
}

// The major brand (bytes 8 to 11) or a compatible brand of the "ftyp" box (4 bytes each from
// byte 16 to the box's end) says the file may hold MPEG-4 audio.
bool holdsMpeg4Audio(const Leading& b) {
    if (audioBrandAt(b, 8)) return true;
    const auto* u = reinterpret_cast<const unsigned char*>(b.lead.data());
    const qint64 boxSize = qint64(u[0]) << 24 | qint64(u[1]) << 16 | qint64(u[2]) << 8 | qint64(u[3]);
    if (boxSize < 16 || boxSize > b.size) return false;  // no room for compatible brands
    const qint64 end = std::min<qint64>({boxSize, kBrandBytes, b.lead.size()});
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        if (audioBrandAt(b, at)) return true;
    return false;
}

std::optional<QString> audioMimeOf(const Leading& b, qint64 maxBytes) {
    if (b.size < 12 || b.size > maxBytes || b.lead.size() < 12) return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(b.lead.data());
    if (isWave(b)) return QStringLiteral("audio/wav");
    if (b.startsWith(0, "ID3", 3)) return QStringLiteral("audio/mpeg");
    if (u[0] == 0xFF && (u[1] & 0xE0) == 0xE0 && (u[1] & 0x06) != 0 && (u[2] & 0xF0) != 0xF0)
        return QStringLiteral("audio/mpeg");
    if (b.size >= 16 && b.startsWith(4, "ftyp", 4) && holdsMpeg4Audio(b)) return QStringLiteral("audio/mp4");
    return std::nullopt;
}

}  // namespace

std::optional<QString> imageMime(const QByteArray& bytes, qint64 maxBytes) {
    return imageMimeOf({QByteArrayView(bytes), bytes.size()}, maxBytes);
}

std::optional<QString> audioMime(const QByteArray& bytes, qint64 maxBytes) {
    return audioMimeOf({QByteArrayView(bytes), bytes.size()}, maxBytes);
}

std::optional<QString> imageMime(const SharedBytes& bytes, qint64 maxBytes) {
    return imageMimeOf({bytes.lead(), bytes.size()}, maxBytes);
}

std::optional<QString> audioMime(const SharedBytes& bytes, qint64 maxBytes) {
    return audioMimeOf({bytes.lead(), bytes.size()}, maxBytes);
}
