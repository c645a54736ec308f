#include "domain/media_type.h"

#include <cstring>

namespace {

bool startsWith(const QByteArray& b, qsizetype at, const char* text, qsizetype n) {
    return b.size() >= at + n && std::memcmp(b.constData() + at, text, static_cast<size_t>(n)) == 0;
}

}  // namespace

std::optional<QString> imageMime(const QByteArray& bytes, qint64 maxBytes) {
    if (bytes.size() < 12 || bytes.size() > maxBytes) return std::nullopt;
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8)) return QStringLiteral("image/png");
    if (startsWith(bytes, 0, "\xFF\xD8\xFF", 3)) return QStringLiteral("image/jpeg");
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4)) return QStringLiteral("image/webp");
    return std::nullopt;
}

std::optional<QString> audioMime(const QByteArray& bytes, qint64 maxBytes) {
    if (bytes.size() < 12 || bytes.size() > maxBytes) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WAVE", 4)) return QStringLiteral("audio/wav");
    if (startsWith(bytes, 0, "ID3", 3)) return QStringLiteral("audio/mpeg");
    if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0 && (b[2] & 0xF0) != 0xF0)
        return QStringLiteral("audio/mpeg");
    if (bytes.size() >= 16 && startsWith(bytes, 4, "ftyp", 4) &&
        (startsWith(bytes, 8, "M4A ", 4) || startsWith(bytes, 8, "M4B ", 4) || startsWith(bytes, 8, "isom", 4) ||
         startsWith(bytes, 8, "mp42", 4)))
        return QStringLiteral("audio/mp4");
    return std::nullopt;
}
