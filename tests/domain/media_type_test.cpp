/*
 * Checks how the type of a picture or sound clip is told from its leading bytes and its size.
 * Tables feed small made-up files to imageMime and audioMime, where an empty optional means "not
 * recognised". MPEG-4 files get a table of their own, since their type depends on the brands
 * listed in the "ftyp" box, and each of those files is also read as a stored clip. The last test
 * covers the size limits.
 */
#include "domain/media_type.h"
#include "domain/shared_bytes.h"
#include "support/memory_deck_file.h"

#include <gtest/gtest.h>

namespace {

// The length of the head is passed in because some heads contain NUL bytes, at which a plain C
// string would end. The rest is filled with 'x'; total must not be less than headSize.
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
    // Some literals are split after a hex escape because the next letter, such as the f of "ftyp",
    // is itself a hex digit and would be read into the escape. The accepted MPEG-4 rows declare a
    // box of 0x18 = 24 bytes in a file of 16, so a known major brand is enough even when the box
    // is cut off.
    const SniffCase cases[] = {
        {"PNG", bytes("\x89PNG\r\n\x1a\n", 8, 12), png, {}},
        {"PNG signature, 11 bytes", bytes("\x89PNG\r\n\x1a\n", 8, 11), {}, {}},
        {"PNG signature broken in its last byte", bytes("\x89PNG\r\n\x1a\x0b", 8, 12), {}, {}},
        {"JPEG", bytes("\xFF\xD8\xFF", 3, 12), jpeg, {}},
        {"WebP", bytes("RIFF\0\0\0\0WEBP", 12, 12), webp, {}},
        {"WAV", bytes("RIFF\0\0\0\0WAVE", 12, 12), {}, wav},
        {"RF64 WAV", bytes("RF64\xff\xff\xff\xffWAVE", 12, 12), {}, wav},
        {"RF64 of another kind", bytes("RF64\xff\xff\xff\xff" "AVI ", 12, 12), {}, {}},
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
    // Both functions run on every row, so a picture must also be refused as sound and the other
    // way round.
    for (const auto& c : cases) {
        EXPECT_EQ(imageMime(c.bytes), c.image) << c.what;
        EXPECT_EQ(audioMime(c.bytes), c.audio) << c.what;
    }
}

// An "ftyp" box with its major brand and compatible brands, followed by `padding` bytes.
QByteArray ftyp(const char* major, const QList<QByteArray>& compatible, qsizetype padding = 16) {
    QByteArray box = QByteArray(major, 4) + QByteArray(4, '\0');
    for (const QByteArray& brand : compatible) box += brand;
    // The 8 counts the size and type fields in front of the box content. With two compatible
    // brands the content is 4 + 4 + 8 = 16 bytes, so the size is 24, written below with its
    // highest byte first.
    const quint32 size = quint32(8 + box.size());
    QByteArray out;
    for (int shift : {24, 16, 8, 0}) out += char((size >> shift) & 0xff);
    return out + "ftyp" + box + QByteArray(padding, '\0');
}

TEST(MediaSniffing, Mpeg4BrandsSayWhetherAFileMayHoldAudio) {
    const std::optional<QString> mp4 = QStringLiteral("audio/mp4");
    // Compatible brands start at byte 16, after size, type, major brand and minor version. Eleven
    // fillers put "M4A " at 16 + 44 = 60, where it just ends within 64 bytes; twelve put it at 64,
    // outside.
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QString> audio;
    } cases[] = {
        {"mp41, as older encoders write", ftyp("mp41", {"mp41", "isom"}), mp4},
        {"3gp4 of a phone's voice recorder", ftyp("3gp4", {"isom", "3gp4"}), mp4},
        {"3gp5", ftyp("3gp5", {}), mp4},
        {"3gp6", ftyp("3gp6", {}), mp4},
        {"3g2a", ftyp("3g2a", {}), mp4},
        {"iso2", ftyp("iso2", {}), mp4},
        {"unknown major brand, audio among the compatible ones", ftyp("XYZW", {"abcd", "M4A "}), mp4},
        {"video major brand listing isom", ftyp("M4V ", {"M4V ", "isom"}), mp4},
        {"video alone", ftyp("M4V ", {"M4V ", "avc1"}), {}},
        {"unknown brands", ftyp("XYZW", {"abcd", "efgh"}), {}},
        {"QuickTime", ftyp("qt  ", {"qt  "}), {}},
        // A brand past the box's end is not one of its brands.
        {"box too short for its brands", [] {
             QByteArray b = ftyp("XYZW", {"abcd", "M4A "});
             // The true size is 24; 20 ends the box after "abcd" and leaves "M4A " behind it.
             b[3] = char(20);
             return b;
         }(), {}},
        {"box larger than the file", [] {
             QByteArray b = ftyp("XYZW", {"M4A "}, 0);
             // Setting the third size byte adds 256, so the 20-byte file declares a box of 276
             // bytes.
             b[2] = char(1);
             return b;
         }(), {}},
        // Only the brands within the first 64 bytes count, as only those are known of a stored clip.
        {"audio brand at byte 60", ftyp("XYZW", QList<QByteArray>(11, "abcd") << "M4A "), mp4},
        {"audio brand at byte 64", ftyp("XYZW", QList<QByteArray>(12, "abcd") << "M4A "), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audioMime(c.bytes), c.audio) << c.what;
        // A stored clip is typed from its first bytes alone, and must be typed the same way.
        const SharedBytes stored = MemoryDeckFile::whole(std::make_shared<MemoryDeckFile>(c.bytes));
        EXPECT_EQ(audioMime(stored), c.audio) << c.what << " (stored)";
    }
}

// Limits are inclusive: 5 MiB for pictures and 10 MiB for sound unless the second argument gives
// another. That argument can raise the limit, as with 25 MiB, or lower it, as with 12 bytes
// against a clip of 13.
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
