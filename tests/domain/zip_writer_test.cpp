/*
 * Builds archives in memory with ZipWriter and checks them from three sides: header fields read at
 * fixed offsets, the entries SafeZip gives back, and the unzip program where it is installed. A
 * test adds its entries, calls finish once and works on the bytes that returns. Content is either
 * repeated text, which deflate shrinks, or seeded random bytes, so a test sees the same input on
 * each run.
 */
#include "domain/safe_zip.h"
#include "domain/zip_writer.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Zip numbers are little-endian. The bytes go through uint8_t because char may be signed: 0x88
// would otherwise become negative and set the higher bits of the result.
std::uint32_t u16(const QByteArray& b, qsizetype at) {
    return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8);
}
std::uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | (u16(b, at + 2) << 16); }

// The fixed seed gives the same bytes on each run, and random bytes leave deflate next to nothing
// to shorten.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out) c = char(rng.generate() & 0xFF);
    return out;
}

// Offset of the first central header: the end record's directory offset.
qsizetype directoryOf(const QByteArray& zip) { return qsizetype(u32(zip, zip.size() - 22 + 16)); }

TEST(ZipWriter, WritesEveryFixedHeaderField) {
    ZipWriter w;
    w.add(QStringLiteral("a"), QByteArray("hi"), ZipWriter::Method::Stored);
    // The date 0x2821 is 20 << 9 | 1 << 5 | 1, which is 1 January 2000, the date used when the
    // writer is given none. The directory starts at 33 because the local header takes 30 bytes,
    // the name 1 and the data 2. Its own size is 46 bytes plus the name.
    const QByteArray expected = QByteArray::fromHex(
        // local header: signature, version 20, flags 0x0800, stored, time 0, date 0x2821,
        // CRC-32 of "hi", sizes 2 and 2, name length 1, no extra, name, data
        "504b0304" "1400" "0008" "0000" "0000" "2128" "ac2a93d8" "02000000" "02000000" "0100" "0000" "61" "6869"
        // central header: signature, made by 20, needed 20, flags, method, time, date, CRC, sizes,
        // name length, no extra, no comment, disk 0, internal 0, external 0644 << 16, offset 0, name
        "504b0102" "1400" "1400" "0008" "0000" "0000" "2128" "ac2a93d8" "02000000" "02000000" "0100" "0000"
        "0000" "0000" "0000" "0000a401" "00000000" "61"
        // end record: no disks, one entry, directory of 47 bytes at 33, no comment
        "504b0506" "0000" "0000" "0100" "0100" "2f000000" "21000000" "0000");
    // Comparing hex text makes a failure show the differing field readably.
    EXPECT_EQ(w.finish().toHex(), expected.toHex());
}

TEST(ZipWriter, EmptyArchiveIsABareEndRecord) {
    const QByteArray zip = ZipWriter().finish();
    EXPECT_EQ(zip.toHex(), QByteArray("504b0506000000000000000000000000000000000000"));
    EXPECT_EQ(SafeZip::entries(zip).size(), 0);
}

TEST(ZipWriter, DeflatedEntryKeepsSizesAndCrcInTheLocalHeader) {
    const QByteArray text = QByteArray("{\"format\":\"skribbet\"}").repeated(200);
    ZipWriter w;
    w.add(QStringLiteral("manifest.json"), text, ZipWriter::Method::Deflated);
    const QByteArray zip = w.finish();
    // Only bit 11 is set, which marks names as UTF-8. Bit 3 would mean that the sizes and the CRC
    // follow the data, and a reader could then not take them from the local header as the checks
    // below do.
    EXPECT_EQ(u16(zip, 6), 0x0800u);   // no data descriptor
    EXPECT_EQ(u16(zip, 8), 8u);
    const std::uint32_t compressed = u32(zip, 18);
    EXPECT_LT(compressed, std::uint32_t(text.size()));
    EXPECT_EQ(u32(zip, 22), std::uint32_t(text.size()));
    // The lookup counts back 22 bytes from the end, which holds only while the end record carries
    // no comment.
    const qsizetype c = directoryOf(zip);
    EXPECT_EQ(u32(zip, c + 16), u32(zip, 14));  // same CRC in both headers
    EXPECT_EQ(u32(zip, c + 20), compressed);

    const ZipEntries entries = SafeZip::entries(zip);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(SafeZip::unpack(entries.list()[0]), text);
}

TEST(ZipWriter, SameEntriesGiveIdenticalBytes) {
    // Each call uses a writer of its own and gives it no time, so the current time must not show
    // in the output.
    auto write = [] {
        ZipWriter w;
        w.add(QStringLiteral("manifest.json"), QByteArray("{\"a\":1}").repeated(50), ZipWriter::Method::Deflated);
        w.add(QStringLiteral("media/x"), randomBytes(5000, 7), ZipWriter::Method::Stored);
        return w.finish();
    };
    EXPECT_EQ(write(), write());
}

TEST(ZipWriter, DatesEntriesWithTheGivenLocalTime) {
    ZipWriter w(QDateTime(QDate(2024, 5, 17), QTime(13, 45, 31)));
    w.add(QStringLiteral("a"), QByteArray("x"), ZipWriter::Method::Deflated);
    const QByteArray zip = w.finish();
    // The time field counts seconds in steps of two: 31 / 2 is stored as 15 and reads back as 30.
    // The year is stored from 1980, so 2024 becomes 44.
    const std::uint32_t time = (13u << 11) | (45u << 5) | (31u / 2);
    const std::uint32_t date = ((2024u - 1980u) << 9) | (5u << 5) | 17u;
    const qsizetype c = directoryOf(zip);
    EXPECT_EQ(u16(zip, 10), time);
    EXPECT_EQ(u16(zip, 12), date);
    EXPECT_EQ(u16(zip, c + 12), time);
    EXPECT_EQ(u16(zip, c + 14), date);

    // Before 1980 the field cannot hold the date: the earliest it can is written.
    ZipWriter old(QDateTime(QDate(1970, 1, 1), QTime(12, 0)));
    old.add(QStringLiteral("a"), QByteArray("x"), ZipWriter::Method::Stored);
    const QByteArray zipOld = old.finish();
    EXPECT_EQ(u16(zipOld, 10), 0u);
    // The year bits are 0 for 1980, with month 1 and day 1. The time is 0 as well, so the noon
    // given above is dropped together with the date.
    EXPECT_EQ(u16(zipOld, 12), (1u << 5) | 1u);
}

TEST(ZipWriter, StrictReaderReadsBackEveryKindOfEntry) {
    // An uncompressed deflate block holds at most 65535 bytes, so 70000 random bytes cannot fit in
    // a single one when they are deflated below.
    const QByteArray media = randomBytes(70000, 3);
    ZipWriter w;
    w.add(QStringLiteral("manifest.json"), QByteArray("[1,2,3]"), ZipWriter::Method::Deflated);
    w.add(QString::fromUtf16(u"media/čćžšđ 😀"), media, ZipWriter::Method::Stored);
    w.add(QStringLiteral("empty-stored"), QByteArray(), ZipWriter::Method::Stored);
    w.add(QStringLiteral("empty-deflated"), QByteArray(), ZipWriter::Method::Deflated);
    w.add(QStringLiteral("random-deflated"), media, ZipWriter::Method::Deflated);
    // The archive passed in is a temporary, so entries has to keep its bytes alive for the reads
    // that follow.
    const ZipEntries entries = SafeZip::entries(w.finish());

    ASSERT_EQ(entries.size(), 5);
    QStringList names;
    for (const ZipEntry& e : entries.list()) names << e.name;
    EXPECT_EQ(names, (QStringList{"manifest.json", QString::fromUtf16(u"media/čćžšđ 😀"), "empty-stored",
                                  "empty-deflated", "random-deflated"}));
    EXPECT_EQ(SafeZip::unpack(*entries.find("manifest.json")), QByteArray("[1,2,3]"));
    const ZipEntry& stored = *entries.find(QString::fromUtf16(u"media/čćžšđ 😀"));
    EXPECT_EQ(stored.method, 0);
    EXPECT_EQ(stored.bytes(), QByteArrayView(media));  // stored as is, no copy needed to see it
    EXPECT_EQ(SafeZip::unpack(stored), media);
    EXPECT_EQ(SafeZip::unpack(*entries.find("empty-stored")), QByteArray());
    EXPECT_EQ(SafeZip::unpack(*entries.find("empty-deflated")), QByteArray());
    EXPECT_EQ(entries.find("random-deflated")->method, 8);
    EXPECT_EQ(SafeZip::unpack(*entries.find("random-deflated")), media);
}

TEST(ZipWriter, RefusesANameUsedTwice) {
    ZipWriter w;
    w.add(QStringLiteral("a"), QByteArray("1"), ZipWriter::Method::Stored);
    EXPECT_THROW(w.add(QStringLiteral("a"), QByteArray("2"), ZipWriter::Method::Deflated), std::invalid_argument);
    // The refused add must leave the writer usable: finish still gives an archive with just the
    // first entry.
    EXPECT_EQ(SafeZip::entries(w.finish()).size(), 1);
}

TEST(ZipWriter, ArchivePassesUnzipTest) {
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // Without the program the test is reported as skipped, not failed.
    if (unzip.isEmpty()) GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    ZipWriter w;
    w.add(QStringLiteral("manifest.json"), QByteArray("{\"cards\":[]}").repeated(100), ZipWriter::Method::Deflated);
    w.add(QString::fromUtf16(u"media/čaša"), randomBytes(100000, 11), ZipWriter::Method::Stored);
    w.add(QStringLiteral("media/empty"), QByteArray(), ZipWriter::Method::Deflated);
    const QString path = dir.filePath(QStringLiteral("deck.skribbet"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(w.finish());
    // Closing writes out what QFile still buffers, so unzip finds the whole archive.
    file.close();

    QProcess p;
    // With both streams merged, a failure below prints what unzip wrote to either of them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With -t unzip unpacks the entries only to check them against their CRCs and writes no files.
    p.start(unzip, {QStringLiteral("-t"), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    // The exit code means something only if the process ended by itself and did not crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("No errors detected"))) << out.toStdString();
}

}  // namespace
