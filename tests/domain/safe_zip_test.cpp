/*
 * Checks the ZIP reader in two stages: SafeZip::entries, which validates the archive's structure
 * and lists its entries, and SafeZip::unpack or storedContent, which check one entry's content.
 * Archives come from ZipBuilder, whose fields can be overridden one at a time, so a test starts
 * from a sound archive and breaks one thing in it. Each refusal is compared with its exact
 * sentence, which also pins the order of the checks where several could fail. Limits are tried at
 * the last accepted and the first refused value.
 */
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "support/qt_printers.h"
#include "support/zip_builder.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Forty repeats of 32 characters give 1280 bytes that deflate well. The whole is not one JSON
// text, which does not matter here, as the ZIP layer does not look into the content.
const QByteArray kManifest = QByteArray("{\"format\":\"skribbet\",\"cards\":[]}").repeated(40);
// The explicit length of 24 takes in the literal's closing NUL, so the medium is 240 bytes and
// contains zero bytes, at which a reader using C strings would stop.
const QByteArray kMedia = QByteArray("\x89PNG\r\n\x1a\n-picture-bytes-", 24).repeated(10);

// Two consistent entries: a deflated manifest and a stored medium.
ZipBuilder twoEntries() {
    ZipBuilder zip;
    zip.add("manifest.json", kManifest, 8);
    zip.add("media/a", kMedia);
    return zip;
}

// Runs only the structural stage, so content that does not match its size or CRC goes unnoticed
// here.
QString entriesError(const QByteArray& zip, const SafeZip::Limits& limits = {}) {
    return errorOf([&] { SafeZip::entries(zip, limits); });
}

// Both stages run inside errorOf, so the sentence may come from either one. The null check turns a
// mistyped entry name into an error of its own instead of a null dereference.
QString unpackError(const QByteArray& zip, const char* name) {
    return errorOf([&] {
        const ZipEntries entries = SafeZip::entries(zip);
        const ZipEntry* entry = entries.find(QString::fromUtf8(name));
        if (!entry) throw std::runtime_error("entry missing");
        SafeZip::unpack(*entry);
    });
}

// A field of the end record that `z` writes when nothing is overridden.
std::uint32_t endField(const ZipBuilder& z, int at) {
    // An end record without a comment is the last 22 bytes, so `z` must have no comment set.
    // Offset 12 holds the directory's size and 16 its offset, both little-endian. Call this before
    // overriding the field, as the value is read from a built archive.
    const QByteArray b = z.build();
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + b.size() - 22 + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// breakIt changes the builder before the archive is written, so a case can make a header claim
// something that the data beside it does not bear out.
struct MalformedCase {
    const char* label;
    std::function<void(ZipBuilder&)> breakIt;
    const char16_t* sentence;
};

const char16_t* const kInvalidArchive = u"Arhiva nije valjana ili prelazi dopuštenu veličinu.";
const char16_t* const kUnsupportedStructure = u"Nepodržana ZIP struktura.";
const char16_t* const kTooLargeOrInvalid = u"ZIP arhiva je prevelika ili neispravna.";
const char16_t* const kDamagedArchive = u"Oštećena ZIP arhiva.";
const char16_t* const kEncryptedOrTooLarge = u"ZIP arhiva je šifrirana ili prevelika nakon raspakiravanja.";
const char16_t* const kInvalidRecord = u"Neispravan ZIP zapis.";
const char16_t* const kUnsupportedRecord = u"Nepodržan ili oštećen ZIP zapis.";
const char16_t* const kNamesDiffer = u"Nazivi ZIP zapisa se ne podudaraju.";
const char16_t* const kRepeated = u"Ponovljeni ZIP zapis.";
const char16_t* const kBadDirectory = u"Neispravan ZIP imenik.";
const char16_t* const kBadUtf8 = u"Neispravan UTF-8 zapis.";
const char16_t* const kDamagedRecord = u"Oštećen ZIP zapis.";
const char16_t* const kExpandsTooFar = u"Raspakirani zapis prelazi dopuštenu veličinu.";
const char16_t* const kBadStream = u"Sažeti podaci ZIP zapisa su oštećeni.";

// Several faults share a sentence, so the label is what tells the rows apart when one fails. In
// the row "local header inside the end record" the 30-byte header starts 29 bytes before that
// record and so reaches one byte into it.
TEST(SafeZipEntries, RefusesEachMalformedArchiveWithItsSentence) {
    const std::uint32_t k32MiB = 32u * 1024 * 1024;
    const MalformedCase cases[] = {
        // End record
        {"byte after the end record", [](ZipBuilder& z) { z.trailing = "x"; }, kUnsupportedStructure},
        {"comment shorter than declared", [](ZipBuilder& z) { z.comment = "abc"; z.commentLength = 4; },
         kUnsupportedStructure},
        {"comment longer than declared", [](ZipBuilder& z) { z.comment = "abc"; z.commentLength = 2; },
         kUnsupportedStructure},
        {"wrong end signature", [](ZipBuilder& z) { z.endSignature = 0x06054b51; }, kUnsupportedStructure},
        {"second disk", [](ZipBuilder& z) { z.thisDisk = 1; }, kUnsupportedStructure},
        {"directory on another disk", [](ZipBuilder& z) { z.directoryDisk = 1; }, kUnsupportedStructure},
        {"records on this disk differ from the total", [](ZipBuilder& z) { z.entriesOnDisk = 1; },
         kUnsupportedStructure},
        {"directory offset one too high", [](ZipBuilder& z) { z.directoryOffset = endField(z, 16) + 1; },
         kTooLargeOrInvalid},
        {"directory size one too large", [](ZipBuilder& z) { z.directorySize = endField(z, 12) + 1; },
         kTooLargeOrInvalid},
        // 32-bit sums would wrap round to the end record's offset.
        {"offset plus size wraps in 32 bits",
         [](ZipBuilder& z) {
             // The true offset and size add up to `end`. Here 0xFFFFFF00 + end + 0x100 is 2^32 +
             // end, which is `end` again once cut to 32 bits, so only a wider sum notices the
             // difference.
             const QByteArray plain = z.build();
             const std::uint32_t end = std::uint32_t(plain.size() - 22);
             z.directoryOffset = 0xFFFFFF00u;
             z.directorySize = end + 0x100u;
         },
         kTooLargeOrInvalid},
        {"fewer records than the directory holds", [](ZipBuilder& z) { z.totalEntries = 1; }, kBadDirectory},
        {"more records than the directory holds", [](ZipBuilder& z) { z.totalEntries = 3; }, kDamagedArchive},

        // Central directory walk, in the order of the checks
        {"wrong central signature", [](ZipBuilder& z) { z.entry(1).centralSignature = 0x02014b51; }, kDamagedArchive},
        {"stray byte between two central records", [](ZipBuilder& z) { z.entry(0).afterCentral = "x"; },
         kDamagedArchive},
        {"stray byte after the last central record", [](ZipBuilder& z) { z.entry(1).afterCentral = "x"; },
         kBadDirectory},
        {"entry declares 32 MiB + 1", [=](ZipBuilder& z) { z.entry(1).size = k32MiB + 1; }, kEncryptedOrTooLarge},
        {"encrypted entry", [](ZipBuilder& z) { z.entry(0).flags |= 0x0001; }, kEncryptedOrTooLarge},
        {"encrypted beats a broken local header",
         [](ZipBuilder& z) { z.entry(0).flags |= 0x0001; z.entry(0).localSignature = 0; }, kEncryptedOrTooLarge},
        {"wrong local signature", [](ZipBuilder& z) { z.entry(1).localSignature = 0x04034b51; }, kInvalidRecord},
        {"local header past the end record", [](ZipBuilder& z) { z.entry(1).localOffset = 0xFFFFFFF0u; },
         kInvalidRecord},
        {"local header inside the end record",
         [](ZipBuilder& z) { z.entry(1).localOffset = std::uint32_t(z.build().size() - 22 - 29); }, kInvalidRecord},
        {"local size differs", [](ZipBuilder& z) { z.entry(0).localSize = std::uint32_t(kManifest.size() - 1); },
         kInvalidRecord},
        {"central name past the end record", [](ZipBuilder& z) { z.entry(1).nameLength = 0xFFFF; },
         kUnsupportedRecord},
        {"data runs into the central directory",
         [](ZipBuilder& z) { z.entry(1).compressedSize = std::uint32_t(kMedia.size() + 1); }, kUnsupportedRecord},
        {"data size wraps in 32 bits", [](ZipBuilder& z) { z.entry(0).compressedSize = 0xFFFFFFFFu; },
         kUnsupportedRecord},
        {"method 12", [](ZipBuilder& z) { z.entry(1).method = 12; }, kUnsupportedRecord},
        {"method 14", [](ZipBuilder& z) { z.entry(1).method = 14; }, kUnsupportedRecord},
        {"local method differs", [](ZipBuilder& z) { z.entry(0).localMethod = 0; }, kUnsupportedRecord},
        {"local flags differ", [](ZipBuilder& z) { z.entry(1).localFlags = 0; }, kUnsupportedRecord},
        {"entry on another disk", [](ZipBuilder& z) { z.entry(1).disk = 1; }, kUnsupportedRecord},
        {"malformed UTF-8 central name",
         [](ZipBuilder& z) { z.entry(1).name = "media/\xC0\xAF"; z.entry(1).localName = "media/a"; }, kBadUtf8},
        {"malformed UTF-8 local name", [](ZipBuilder& z) { z.entry(1).localName = "media/\xFF"; }, kBadUtf8},
        {"encoded surrogate in a name", [](ZipBuilder& z) { z.entry(1).name = "\xED\xA0\x80"; }, kBadUtf8},
        {"local name differs in letter case", [](ZipBuilder& z) { z.entry(1).localName = "Media/a"; }, kNamesDiffer},
        {"local name differs in length", [](ZipBuilder& z) { z.entry(1).localName = "media/ab"; }, kNamesDiffer},
        {"two records with one name", [](ZipBuilder& z) { z.entry(1).name = "manifest.json"; }, kRepeated},
    };
    for (const MalformedCase& c : cases) {
        // A new builder for each row keeps one row's damage out of the next.
        ZipBuilder zip = twoEntries();
        c.breakIt(zip);
        EXPECT_EQ(entriesError(zip.build()), QString::fromUtf16(c.sentence)) << c.label;
    }
}

TEST(SafeZipEntries, BoundsTheInputEntryCountAndExpandedSize) {
    const QByteArray zip = twoEntries().build();
    // The expanded size is the sum of the sizes before compression, here 1280 + 240 = 1520 bytes.
    const qint64 expanded = kManifest.size() + kMedia.size();
    struct LimitCase {
        const char* label;
        SafeZip::Limits limits;
        const char16_t* sentence;  // null: accepted
    };
    // The limits stand in the order entry count, total expanded size, input size. Each row
    // tightens one of them and leaves the others wide, and each limit is inclusive.
    const LimitCase cases[] = {
        {"input exactly at the limit", {10000, 64 << 20, zip.size()}, nullptr},
        {"input one byte over", {10000, 64 << 20, zip.size() - 1}, kInvalidArchive},
        {"entries exactly at the limit", {2, 64 << 20, 32 << 20}, nullptr},
        {"one entry too many", {1, 64 << 20, 32 << 20}, kTooLargeOrInvalid},
        {"expanded size exactly at the limit", {10000, expanded, 32 << 20}, nullptr},
        {"expanded size one byte over", {10000, expanded - 1, 32 << 20}, kEncryptedOrTooLarge},
    };
    for (const LimitCase& c : cases) {
        const QString expected = c.sentence ? QString::fromUtf16(c.sentence) : QStringLiteral("(no error)");
        EXPECT_EQ(entriesError(zip, c.limits), expected) << c.label;
    }
    // An end record alone takes 22 bytes, so 21 bytes cannot be an archive and are refused as such
    // before any structure is looked for.
    EXPECT_EQ(entriesError(QByteArray(21, '\0')), QString::fromUtf16(kInvalidArchive));
    EXPECT_EQ(entriesError(QByteArray()), QString::fromUtf16(kInvalidArchive));
}

TEST(SafeZipEntries, RefusesMoreEntriesThanTheDefaultLimit) {
    ZipBuilder zip;
    // Numbers as names keep the entries distinct and empty content keeps the expanded size at
    // zero, so the count is the one limit that can be passed.
    for (int i = 0; i < 10001; ++i) zip.add(QByteArray::number(i), QByteArray());
    EXPECT_EQ(entriesError(zip.build()), QString::fromUtf16(kTooLargeOrInvalid));
}

TEST(SafeZipEntries, SizesOverThirtyTwoMebibytesFailWhateverTheLimits) {
    ZipBuilder zip = twoEntries();
    zip.entry(1).size = 32u * 1024 * 1024 + 1;
    // The local size is changed along with the central one, so the two headers agree and the size
    // itself is the fault.
    zip.entry(1).localSize = zip.entry(1).size;
    const SafeZip::Limits generous{10000, qint64(1) << 40, qint64(1) << 40};
    EXPECT_EQ(entriesError(zip.build(), generous), QString::fromUtf16(kEncryptedOrTooLarge));
    // The running sum is 64-bit: many entries of 32 MiB each cannot wrap it back under the limit.
    ZipBuilder many;
    // 200 entries of 32 MiB declare 6400 MiB against a limit of 6000 MiB. A 32-bit sum stays below
    // 4096 MiB and would never reach that limit. The entries hold no data, as this stage goes by
    // the declared sizes.
    for (int i = 0; i < 200; ++i) {
        auto& e = many.add(QByteArray::number(i), QByteArray());
        e.size = 32u * 1024 * 1024;
        e.localSize = e.size;
    }
    EXPECT_EQ(entriesError(many.build(), {10000, qint64(6000) << 20, 32 << 20}),
              QString::fromUtf16(kEncryptedOrTooLarge));
}

TEST(SafeZipEntries, ListsEntriesInDirectoryOrderAsViewsIntoTheInput) {
    ZipBuilder builder;
    // The names are out of alphabetical order, one is empty and one looks like a path out of a
    // folder. The reader has to return them as written, without sorting or normalising, so a
    // caller must not take a name for a usable file path.
    builder.add("z-last-name-first", "one", 8);
    builder.add("", "empty name");
    auto& odd = builder.add("../a\\b/", "two");
    // The local and central extra fields differ in length on purpose: the data starts after the
    // local one, and using the central length would put the start 4 bytes too early.
    odd.localExtra = QByteArray(9, 'e');
    odd.centralExtra = QByteArray(5, 'c');
    odd.comment = "a file comment";
    builder.comment = "an archive comment";
    const QByteArray zip = builder.build();

    const ZipEntries entries = SafeZip::entries(zip);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.list()[0].name, QStringLiteral("z-last-name-first"));
    EXPECT_EQ(entries.list()[1].name, QString());
    EXPECT_EQ(entries.list()[2].name, QStringLiteral("../a\\b/"));
    EXPECT_FALSE(entries.contains(QStringLiteral("missing")));
    EXPECT_EQ(entries.find(QStringLiteral("missing")), nullptr);

    const ZipEntry& e = *entries.find(QStringLiteral("../a\\b/"));
    // Equal addresses show that the entry refers to the whole input and finds its own content
    // through an offset, so listing an archive does not duplicate its data.
    EXPECT_EQ(e.data.constData(), zip.constData());  // shared, not copied
    EXPECT_EQ(e.bytes(), QByteArrayView("two"));    // the extra fields were skipped
    EXPECT_EQ(e.size, 3);
    EXPECT_EQ(e.method, 0);
    EXPECT_EQ(e.crc32, ZipBuilder::crc32("two"));
    EXPECT_EQ(SafeZip::unpack(*entries.find(QStringLiteral("z-last-name-first"))), QByteArray("one"));
}

// Many entries, as a deck's media are: each is found by its name, names that differ only at
// their ends stay apart, and a name not in the archive is not found.
TEST(SafeZipEntries, FindsEachOfThousandsOfEntriesByName) {
    ZipBuilder builder;
    for (int i = 0; i < 3000; ++i) builder.add(QStringLiteral("media/%1").arg(i).toUtf8(), QByteArray::number(i));
    // The count limit equals the number of entries. The built archive is a temporary, so the
    // entries themselves must keep its bytes alive for the unpacking below.
    const ZipEntries entries = SafeZip::entries(builder.build(), {3000, 1 << 20, 1 << 20});
    ASSERT_EQ(entries.size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        const ZipEntry* e = entries.find(QStringLiteral("media/%1").arg(i));
        ASSERT_NE(e, nullptr) << i;
        // Comparing addresses, not just names, shows that find returns the element of the list
        // itself at its place in the directory.
        EXPECT_EQ(e, &entries.list()[i]);
        EXPECT_EQ(SafeZip::unpack(*e), QByteArray::number(i));
    }
    // "media/01" would match if the numbers were compared as values, and "Media/1" if letter case
    // were ignored.
    for (const char* missing : {"media/3000", "media/", "media/01", "Media/1"})
        EXPECT_EQ(entries.find(QString::fromLatin1(missing)), nullptr) << missing;
}

TEST(SafeZipEntries, EndRecordEdgeCases) {
    // Only an end record: no entries.
    EXPECT_EQ(SafeZip::entries(ZipBuilder().build()).size(), 0);

    // The longest comment is found.
    ZipBuilder longComment = twoEntries();
    // 0xFFFF is the largest value the 16-bit comment length can hold, so the end record lies as
    // far from the end of the input as the format allows.
    longComment.comment = QByteArray(0xFFFF, 'c');
    EXPECT_EQ(SafeZip::entries(longComment.build()).size(), 2);

    // A comment that itself looks like an end record, but whose comment length does not reach
    // the end of the input, is passed over.
    ZipBuilder decoy = twoEntries();
    // Signature, 16 zero bytes and a length field make exactly 22 bytes, the shape of an end
    // record. Its length field says 5, yet nothing follows it, so the search has to go on to the
    // real record in front of it.
    decoy.comment = QByteArray::fromHex("504b0506") + QByteArray(16, '\0') + QByteArray::fromHex("0500");
    EXPECT_EQ(SafeZip::entries(decoy.build()).size(), 2);
}

TEST(SafeZipEntries, AcceptsDataDescriptorsWhenTheCentralSizesAreRight) {
    ZipBuilder zip = twoEntries();
    // With a data descriptor the local header holds zeros for sizes that follow only after the
    // data, so the reader has to rely on the central directory and must not require the local size
    // to match.
    zip.entry(0).dataDescriptor = true;
    zip.entry(1).dataDescriptor = true;
    const QByteArray archive = zip.build();
    const ZipEntries entries = SafeZip::entries(archive);
    EXPECT_EQ(SafeZip::unpack(*entries.find("manifest.json")), kManifest);
    EXPECT_EQ(SafeZip::unpack(*entries.find("media/a")), kMedia);

    // Without the flag, the zero local size is refused.
    ZipBuilder cleared = twoEntries();
    cleared.entry(1).localSize = 0;
    EXPECT_EQ(entriesError(cleared.build()), QString::fromUtf16(kInvalidRecord));
}

TEST(SafeZipUnpack, ChecksLengthAndCrc) {
    // Swapping one byte for another keeps the length, so only the CRC can reveal the change.
    const QByteArray changed = QByteArray(kManifest).replace(3, 1, "?");
    struct UnpackCase {
        const char* label;
        std::function<void(ZipBuilderEntry&)> breakIt;
        const char16_t* sentence;
    };
    // Where a size is wrong, it is wrong in both headers alike. The headers then agree, the
    // archive passes entries, and the fault is left for unpack to find. Too much output and too
    // little get different sentences: one byte less declared gives kExpandsTooFar, one byte more
    // kDamagedRecord.
    const UnpackCase cases[] = {
        {"stored byte changed", [&](ZipBuilderEntry& e) { e.method = 0; e.stored = changed; }, kDamagedRecord},
        {"deflated content does not match its CRC", [](ZipBuilderEntry& e) { e.crc = ZipBuilder::crc32("x"); },
         kDamagedRecord},
        {"deflated expands past its size",
         [](ZipBuilderEntry& e) { e.size = e.localSize = std::uint32_t(e.content.size() - 1); }, kExpandsTooFar},
        {"deflated expands to fewer bytes",
         [](ZipBuilderEntry& e) { e.size = e.localSize = std::uint32_t(e.content.size() + 1); }, kDamagedRecord},
        {"stored data longer than its size",
         [](ZipBuilderEntry& e) { e.method = 0; e.size = e.localSize = std::uint32_t(e.content.size() - 1); },
         kExpandsTooFar},
        {"stored data shorter than its size",
         [](ZipBuilderEntry& e) { e.method = 0; e.size = e.localSize = std::uint32_t(e.content.size() + 1); },
         kDamagedRecord},
        {"deflate stream cut short",
         [](ZipBuilderEntry& e) { e.stored = ZipBuilder::deflateRaw(e.content).chopped(4); }, kBadStream},
        {"not a deflate stream", [](ZipBuilderEntry& e) { e.stored = QByteArray(40, '\xFF'); }, kBadStream},
        {"empty deflate stream", [](ZipBuilderEntry& e) { e.stored = QByteArray(); }, kBadStream},
    };
    for (const UnpackCase& c : cases) {
        ZipBuilder zip;
        c.breakIt(zip.add("entry", kManifest, 8));
        EXPECT_EQ(unpackError(zip.build(), "entry"), QString::fromUtf16(c.sentence)) << c.label;
    }
}

TEST(SafeZipUnpack, StopsABombAtItsDeclaredSize) {
    // 100 MiB of zeros declared as 1 KiB, with the end of the stream destroyed: a reader that
    // inflated the whole stream before checking would report the broken stream (or run out of
    // memory) instead of stopping at the first chunk past the declared size.
    QByteArray bomb = ZipBuilder::deflatedZeros(qint64(100) << 20);
    // Makes sure that the stream is long enough for the damage in its last 64 bytes to lie far
    // behind the point where 1 KiB of output is exceeded.
    ASSERT_GT(bomb.size(), 64 * 1024);
    bomb.replace(bomb.size() - 64, 64, QByteArray(64, '\xFF'));
    ZipBuilder zip;
    // The 1024 zeros given as content set the declared size; only the stored stream is then
    // replaced by the long one.
    auto& e = zip.add("bomb", QByteArray(1024, '\0'), 8);
    e.stored = bomb;
    const ZipEntries entries = SafeZip::entries(zip.build());
    ASSERT_EQ(entries.find("bomb")->size, 1024);
    EXPECT_EQ(errorOf([&] { SafeZip::unpack(*entries.find("bomb")); }), QString::fromUtf16(kExpandsTooFar));
}

TEST(SafeZipUnpack, ExpandsLargeEntriesExactly) {
    // Larger than one input slice and with output ending exactly at the declared size.
    QByteArray text;
    // The remainders vary enough that the text does not shrink to almost nothing, unlike the zeros
    // below. The largest product, 39999 * 7919, still fits in a 32-bit int.
    for (int i = 0; i < 40000; ++i) text += QByteArray::number(i * 7919 % 10007) + ',';
    ZipBuilder zip;
    zip.add("level1", text, 8);
    // Only the compressed stream is replaced; size and CRC still come from `text`, so both levels
    // must expand to the same bytes.
    zip.add("level9", text, 8).stored = ZipBuilder::deflateRaw(text, 9);
    zip.add("zeros", QByteArray(5 << 20, '\0'), 8).stored = ZipBuilder::deflatedZeros(5 << 20);
    const ZipEntries entries = SafeZip::entries(zip.build());
    EXPECT_EQ(SafeZip::unpack(*entries.find("level1")), text);
    EXPECT_EQ(SafeZip::unpack(*entries.find("level9")), text);
    EXPECT_EQ(SafeZip::unpack(*entries.find("zeros")), QByteArray(5 << 20, '\0'));
}

TEST(SafeZipUnpack, RefusesAnEntryThatPointsOutsideItsData) {
    const ZipEntries entries = SafeZip::entries(twoEntries().build());
    // A ZipEntry can be copied and changed after entries has checked it, so unpack must test the
    // bounds again and not rely on the earlier stage.
    ZipEntry e = *entries.find("media/a");
    // Two bytes before the end leave no room for the 240 bytes of the medium.
    e.offset = e.data.size() - 2;
    EXPECT_EQ(errorOf([&] { SafeZip::unpack(e); }), QString::fromUtf16(kDamagedRecord));
    e = *entries.find("media/a");
    // An oversized entry gets the damaged-record sentence here, while entries reports the same
    // fault with the too-large one.
    e.size = SafeZip::kMaxEntrySize + 1;
    EXPECT_EQ(errorOf([&] { SafeZip::unpack(e); }), QString::fromUtf16(kDamagedRecord));
}

}  // namespace

namespace {

QString storedContentError(const ZipEntry& entry) {
    return errorOf([&] { SafeZip::storedContent(entry); });
}

// A stored entry's content as a view of the archive: the same checks and sentences as unpack,
// without the copy.
TEST(SafeZipStoredContent, IsAViewOfTheArchiveCheckedAsUnpackChecksIt) {
    const QByteArray zip = twoEntries().build();
    const ZipEntries entries = SafeZip::entries(zip);
    // The view has no bytes of its own, so the archive's buffer has to outlive it.
    const QByteArrayView content = SafeZip::storedContent(*entries.find("media/a"));
    EXPECT_EQ(content, QByteArrayView(kMedia));
    // Both ends of the view lie inside the input's buffer, which a copy would not satisfy.
    EXPECT_GE(content.data(), zip.constData());
    EXPECT_LE(content.data() + content.size(), zip.constData() + zip.size());

    struct StoredCase {
        const char* label;
        std::function<void(ZipBuilderEntry&)> breakIt;
        const char16_t* sentence;
    };
    const StoredCase cases[] = {
        {"byte changed", [](ZipBuilderEntry& e) { e.stored = QByteArray(kMedia).replace(3, 1, "?"); }, kDamagedRecord},
        {"longer than its size", [](ZipBuilderEntry& e) { e.size = e.localSize = std::uint32_t(kMedia.size() - 1); },
         kExpandsTooFar},
        {"shorter than its size", [](ZipBuilderEntry& e) { e.size = e.localSize = std::uint32_t(kMedia.size() + 1); },
         kDamagedRecord},
    };
    for (const StoredCase& c : cases) {
        // add stores the content uncompressed when no method is given, as storedContent requires.
        ZipBuilder broken;
        c.breakIt(broken.add("entry", kMedia));
        const QByteArray bytes = broken.build();
        // The same bytes go through both functions, so a difference between their checks or
        // sentences shows up in one of these two expectations.
        EXPECT_EQ(unpackError(bytes, "entry"), QString::fromUtf16(c.sentence)) << c.label;
        // Listing runs outside errorOf: these archives must pass the structural stage, and the
        // refusal has to come from storedContent.
        const ZipEntries read = SafeZip::entries(bytes);
        EXPECT_EQ(storedContentError(*read.find("entry")), QString::fromUtf16(c.sentence)) << c.label;
    }

    // As with unpack, an entry altered after listing must be caught by the function's own bounds
    // check.
    ZipEntry outside = *entries.find("media/a");
    outside.offset = outside.data.size() - 2;
    EXPECT_EQ(storedContentError(outside), QString::fromUtf16(kDamagedRecord));
    // Only stored entries have their content in the archive.
    EXPECT_EQ(storedContentError(*entries.find("manifest.json")), QString::fromUtf16(kDamagedRecord));
}

}  // namespace
