#include "domain/media_type.h"

#include "domain/shared_bytes.h"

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

std::optional<QString> audioMimeOf(const Leading& b, qint64 maxBytes) {
    if (b.size < 12 || b.size > maxBytes || b.lead.size() < 12) return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(b.lead.data());
    if (b.startsWith(0, "RIFF", 4) && b.startsWith(8, "WAVE", 4)) return QStringLiteral("audio/wav");
    if (b.startsWith(0, "ID3", 3)) return QStringLiteral("audio/mpeg");
    if (u[0] == 0xFF && (u[1] & 0xE0) == 0xE0 && (u[1] & 0x06) != 0 && (u[2] & 0xF0) != 0xF0)
        return QStringLiteral("audio/mpeg");
    if (b.size >= 16 && b.startsWith(4, "ftyp", 4) &&
        (b.startsWith(8, "M4A ", 4) || b.startsWith(8, "M4B ", 4) || b.startsWith(8, "isom", 4) ||
         b.startsWith(8, "mp42", 4)))
        return QStringLiteral("audio/mp4");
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
