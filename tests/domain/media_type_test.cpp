#include "domain/media_type.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(const char* head, qsizetype headSize, qsizetype total) {
    QByteArray out(head, headSize);
    out.append(QByteArray(total - headSize, 'x'));
    return out;
}

struct SniffCase {
    const char* what;
    QByteArray bytes;
    std::optional<QString> image;
    std::optional<QString> audio;
};

TEST(MediaSniffing, LeadingBytesTable) {
    const QString png = QStringLiteral("image/png"), jpeg = QStringLiteral("image/jpeg"),
                  webp = QStringLiteral("image/webp"), wav = QStringLiteral("audio/wav"),
                  mpeg = QStringLiteral("audio/mpeg"), mp4 = QStringLiteral("audio/mp4");
    const SniffCase cases[] = {
        {"PNG", bytes("\x89PNG\r\n\x1a\n", 8, 12), png, {}},
        {"PNG signature, 11 bytes", bytes("\x89PNG\r\n\x1a\n", 8, 11), {}, {}},
        {"PNG signature broken in its last byte", bytes("\x89PNG\r\n\x1a\x0b", 8, 12), {}, {}},
        {"JPEG", bytes("\xFF\xD8\xFF", 3, 12), jpeg, {}},
        {"WebP", bytes("RIFF\0\0\0\0WEBP", 12, 12), webp, {}},
        {"WAV", bytes("RIFF\0\0\0\0WAVE", 12, 12), {}, wav},
        {"RIFF of another kind", bytes("RIFF\0\0\0\0AVI ", 12, 12), {}, {}},
        {"ID3 tag", bytes("ID3", 3, 12), {}, mpeg},
        {"MPEG frame header", bytes("\xFF\xFB\x90", 3, 12), {}, mpeg},
        {"MPEG layer bits 00", bytes("\xFF\xF9\x90", 3, 12), {}, {}},
        {"MPEG bit-rate index 1111", bytes("\xFF\xFB\xF0", 3, 12), {}, {}},
        {"MPEG sync bits incomplete", bytes("\xFF\xDB\x90", 3, 12), {}, {}},
        {"MPEG-4 M4A", bytes("\0\0\0\x18" "ftypM4A ", 12, 16), {}, mp4},
        {"MPEG-4 M4B", bytes("\0\0\0\x18" "ftypM4B ", 12, 16), {}, mp4},
        {"MPEG-4 isom", bytes("\0\0\0\x18" "ftypisom", 12, 16), {}, mp4},
        {"MPEG-4 mp42", bytes("\0\0\0\x18" "ftypmp42", 12, 16), {}, mp4},
        {"MPEG-4 of 15 bytes", bytes("\0\0\0\x18" "ftypM4A ", 12, 15), {}, {}},
        {"M4A brand without the space", bytes("\0\0\0\x18" "ftypM4AX", 12, 16), {}, {}},
        {"video brand", bytes("\0\0\0\x18" "ftypqt  ", 12, 16), {}, {}},
        {"text", bytes("hello world!", 12, 12), {}, {}},
        {"any 11 bytes", bytes("ID3", 3, 11), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageMime(c.bytes), c.image) << c.what;
        EXPECT_EQ(audioMime(c.bytes), c.audio) << c.what;
    }
}

TEST(MediaSniffing, SizeLimits) {
    const qint64 fiveMiB = 5 * 1024 * 1024, tenMiB = 10 * 1024 * 1024;
    EXPECT_EQ(imageMime(bytes("\xFF\xD8\xFF", 3, fiveMiB)), QStringLiteral("image/jpeg"));
    EXPECT_EQ(imageMime(bytes("\xFF\xD8\xFF", 3, fiveMiB + 1)), std::nullopt);
    EXPECT_EQ(imageMime(bytes("\xFF\xD8\xFF", 3, fiveMiB + 1), 25 * 1024 * 1024), QStringLiteral("image/jpeg"));
    EXPECT_EQ(audioMime(bytes("ID3", 3, tenMiB)), QStringLiteral("audio/mpeg"));
    EXPECT_EQ(audioMime(bytes("ID3", 3, tenMiB + 1)), std::nullopt);
    EXPECT_EQ(audioMime(bytes("ID3", 3, 13), 12), std::nullopt);
}

}  // namespace
