/*
 * Tests the pack file that carries one area of a library with its decks: a ZIP with the manifest
 * as first entry and one file per deck after it. The fixture makes valid packs from a sample
 * library. Its helpers take a pack apart into manifest and deck files and join them again by hand,
 * so a test can damage one part and keep the rest right. The size limit is tested for writing and
 * for reading, and the last test shows how the checksums of the pack and of the deck inside it
 * work together.
 */
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/library_pack_codec.h"
#include "domain/safe_zip.h"
#include "support/document_samples.h"
#include "support/pack_samples.h"
#include "support/qt_printers.h"
#include "support/zip_builder.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pack_samples;

namespace {

const UtcTime kNow = samples::time("2025-06-01T12:00:00Z");

// count must be at most the number of documents, since the list is indexed directly. With 0 the
// set is empty, which pack(0) uses.
QSet<QString> firstIds(const QList<SkribDocument>& documents, qsizetype count) {
    QSet<QString> ids;
    for (qsizetype i = 0; i < count; ++i) ids.insert(documents[i].id);
    return ids;
}

// Decks of three distinct 10 MiB clips each (compressible, so deflating them is quick), sharing
// their buffers so that only 30 MiB are held.
QList<SkribDocument> bigDecks(int count) {
    static const QList<SharedBytes> clips = [] {
        QList<SharedBytes> list;
        for (int i = 0; i < 3; ++i) {
            QByteArray bytes = samples::wav(16, i);
            // Extends the sample to exactly 10,485,760 bytes, filling with i so that no two clips
            // are equal.
            bytes.resize(10 * 1024 * 1024, char(i));
            list.append(SharedBytes(bytes));
        }
        return list;
    }();
    QList<SkribDocument> decks;
    // Each deck comes to slightly more than 30 MiB. Three decks are about 90 MiB and stay under
    // the 100 MB limit, while four are about 120 MiB and pass it.
    for (int d = 0; d < count; ++d) {
        SkribDocument big = samples::deck(3);
        big.id = QStringLiteral("big-%1").arg(d);
        for (int i = 0; i < 3; ++i) {
            big.cards[i].answer.audio = clips[i];
            big.cards[i].answer.audioType = QStringLiteral("audio/wav");
        }
        decks.append(big);
    }
    return decks;
}

class LibraryPackCodecTest : public ::testing::Test {
protected:
    ClockOverride clock{[] { return kNow; }};

    // A pack of the area with `decks` decks, and its parts for building damaged files.
    LibraryPack pack(int decks) {
        // With 0 decks the pack still has the area and its organization, which gives the size
        // tests a valid base to add their own decks to.
        const Library lib = library(decks);
        return LibraryPack::select(lib.organization, lib.documents, kArea, firstIds(lib.documents, decks));
    }

    // Reads the manifest back from a pack that was really encoded, so the damage tests start from
    // what the encoder writes. It relies on the manifest being the first entry.
    static Json manifestOf(const LibraryPack& p) {
        const ZipEntries entries = SafeZip::entries(LibraryPackCodec::encode(p), SafeZip::Limits{});
        return parseJsonText(SafeZip::unpack(entries.list().first()));
    }

    // A pack file made by hand: the manifest (unless none) first, then the given entries.
    static QByteArray build(const std::optional<Json>& manifest, const QList<std::pair<QByteArray, QByteArray>>& entries) {
        // Method 8 is deflate. Nothing is checked here, neither names nor counts, so any
        // combination of manifest and entries can be packed.
        ZipBuilder zip;
        if (manifest) zip.add("manifest.json", compactJson(*manifest), 8);
        for (const auto& [name, bytes] : entries) zip.add(name, bytes, 8);
        return zip.build();
    }

    // Gives the same names and bytes as the encoder, in the order of the documents, so entry i
    // belongs to element i of the manifest's documents.
    static QList<std::pair<QByteArray, QByteArray>> deckEntries(const LibraryPack& p) {
        QList<std::pair<QByteArray, QByteArray>> list;
        for (const SkribDocument& d : p.documents)
            list.append({LibraryPackCodec::documentPath(d.id).toUtf8(), encodeSkribArchive(d)});
        return list;
    }
};

// 100 is the largest number of decks a pack may hold. Decks are compared through their encoded
// files, which takes in everything that is stored of them.
TEST_F(LibraryPackCodecTest, HundredDecksRoundTrip) {
    const LibraryPack original = pack(100);
    ASSERT_EQ(original.documents.size(), 100);
    const QByteArray file = LibraryPackCodec::encode(original);
    const LibraryPack back = LibraryPackCodec::decode(file);

    EXPECT_EQ(back.rootId, original.rootId);
    EXPECT_EQ(back.organization, original.organization);
    // An assertion that ends the test, because the loop below would index past the end of a
    // shorter list.
    ASSERT_EQ(back.documents.size(), 100);
    for (qsizetype i = 0; i < 100; ++i)
        EXPECT_EQ(encodeSkribArchive(back.documents[i]), encodeSkribArchive(original.documents[i])) << i;
    EXPECT_EQ(back.path(kVerbs), QStringLiteral("Jezici \u203A Engleski \u203A Glagoli"));
}

TEST_F(LibraryPackCodecTest, FileLayout) {
    const LibraryPack p = pack(3);
    // ZIP headers hold a wall-clock time without a zone. Giving local time here makes the expected
    // fields the same in whatever zone the test runs.
    const QDateTime written(QDate(2025, 6, 1), QTime(14, 30, 10), Qt::LocalTime);
    const QByteArray file = LibraryPackCodec::encode(p, written);

    const ZipEntries entries = SafeZip::entries(file, SafeZip::Limits{});
    QStringList names;
    for (const ZipEntry& e : entries.list()) {
        names.append(e.name);
        EXPECT_EQ(e.method, 8) << e.name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"manifest.json", "sets/deck-001.skribbet", "sets/deck-002.skribbet",
                                  "sets/deck-003.skribbet"}));
    // Each deck entry holds the deck's own document file.
    EXPECT_EQ(SafeZip::unpack(*entries.find("sets/deck-002.skribbet")), encodeSkribArchive(p.documents[1]));

    // Local time of writing in the first local header: 14:30:10 and 2025-06-01.
    const auto u16 = [&](int at) { return quint16(quint8(file[at])) | quint16(quint8(file[at + 1])) << 8; };
    // The time field has hours in the top 5 bits, then 6 bits of minutes, then seconds in steps of
    // two, so 10 seconds are stored as 5. For 14:30:10 that is 28672 + 960 + 5 = 29637.
    EXPECT_EQ(u16(10), (14 << 11) | (30 << 5) | 5);
    // Years count from 1980, so 2025 is stored as 45: 45 * 512 + 6 * 32 + 1 = 23233.
    EXPECT_EQ(u16(12), ((2025 - 1980) << 9) | (6 << 5) | 1);

    const QByteArray manifest = SafeZip::unpack(entries.list().first());
    // The organization stands in the manifest exactly as its own encode() writes it, so a change
    // to the index format changes the pack format too.
    const QByteArray expectedHead = R"({"format":"skribbet-pack","version":1,"rootId":"area-jezici","organization":)" +
                                    p.organization.encode() + R"(,"documents":[{"id":"deck-001","path":"sets/deck-001.skribbet"},)";
    EXPECT_TRUE(manifest.startsWith(expectedHead)) << manifest.left(300).toStdString();
    EXPECT_TRUE(manifest.endsWith(R"({"id":"deck-003","path":"sets/deck-003.skribbet"}]})"));
}

TEST_F(LibraryPackCodecTest, EncodeRefusesPacksThatBreakTheRules) {
    LibraryPack p = pack(100);
    p.documents.append(pack_samples::deck(QStringLiteral("deck-101"), QStringLiteral("Višak"), 101));
    // The extra deck is filed in the area like the others, so the count of 101 is the only rule
    // the pack breaks.
    p.organization.documentCategories.set(QStringLiteral("deck-101"), kArea);
    EXPECT_EQ(errorOf([&] { LibraryPackCodec::encode(p); }), QStringLiteral("Paket može sadržavati najviše 100 skupova."));
}

TEST_F(LibraryPackCodecTest, EncodeStopsAtTheDeckThatPassesOneHundredMegabytes) {
    LibraryPack p = pack(0);
    // These clips are mostly one repeated byte and shrink to very little in the pack, so the
    // refusal must go by the size before packing and not by that of the finished file.
    for (const SkribDocument& big : bigDecks(4)) {
        p.documents.append(big);
        p.organization.documentCategories.set(big.id, kArea);
    }
    EXPECT_EQ(errorOf([&] { LibraryPackCodec::encode(p); }),
              QStringLiteral("Paket je prevelik. Odaberi manje skupova (do 100 MB ukupno)."));
    // The deck and its filing go together, so the organization names only decks that are in the
    // pack. The three that remain pass both encoding and decoding.
    p.documents.removeLast();
    p.organization.documentCategories.remove(QStringLiteral("big-3"));
    EXPECT_EQ(LibraryPackCodec::decode(LibraryPackCodec::encode(p)).documents.size(), 3);
}

// Each case alters a manifest or an entry list that is otherwise valid, so the message can be
// traced to that one alteration.
TEST_F(LibraryPackCodecTest, DecodeRefusesDamagedFiles) {
    const LibraryPack p = pack(2);
    const Json manifest = manifestOf(p);
    const auto decks = deckEntries(p);
    // Changes a copy of the manifest, so one case cannot affect the next.
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json m = manifest;
        change(m);
        return m;
    };
    // A well-formed deck that calls itself deck-999. Stored under the path of deck-002, it can be
    // found only by comparing the id inside the deck with the one in the manifest.
    SkribDocument other = p.documents[1];
    other.id = QStringLiteral("deck-999");

    const QString damaged = QStringLiteral("Paket je oštećen ili nepodržan.");
    const QString badPath = QStringLiteral("Neispravna putanja ili ponovljeni skup u paketu.");
    const QString badCount = QStringLiteral("Neispravan broj zapisa u paketu.");
    const QString badId = QStringLiteral("Neispravan identifikator.");
    const QString unsupported = QStringLiteral("Nepodržan format paketa.");
    struct Case { const char* name; QByteArray file; QString message; };
    // The deck entries must match the elements in number, and a folder counts as an entry: sets/
    // makes 3 against 2. The path has to be the one that belongs to the id, so another extension,
    // another folder and no path at all give the same message. Repeating the first element keeps
    // the count right but lists deck-001 twice.
    const Case cases[] = {
        {"no manifest", build(std::nullopt, decks), QStringLiteral("Paket nema opis sadržaja.")},
        {"version 2", build(changed([](Json& m) { m["version"] = 2; }), decks), unsupported},
        {"version as float", build(changed([](Json& m) { m["version"] = 1.0; }), decks), unsupported},
        {"other format", build(changed([](Json& m) { m["format"] = "skribbet-library"; }), decks), unsupported},
        {"manifest not an object", build(Json::array(), decks), damaged},
        {"root id not valid", build(changed([](Json& m) { m["rootId"] = "a/b"; }), decks), badId},
        {"root id missing", build(changed([](Json& m) { m.erase("rootId"); }), decks), badId},
        {"organization missing", build(changed([](Json& m) { m.erase("organization"); }), decks), damaged},
        {"organization of another format", build(changed([](Json& m) { m["organization"]["version"] = 3; }), decks),
         QStringLiteral("Nepodržan indeks biblioteke.")},
        {"documents not an array", build(changed([](Json& m) { m["documents"] = Json::object(); }), decks), damaged},
        {"folder entry", build(manifest, decks + QList<std::pair<QByteArray, QByteArray>>{{"sets/", {}}}), badCount},
        {"entry missing", build(manifest, decks.mid(0, 1)), badCount},
        {"element not an object", build(changed([](Json& m) { m["documents"][1] = "sets/deck-002.skribbet"; }), decks),
         damaged},
        {"element id not valid", build(changed([](Json& m) { m["documents"][1]["id"] = "../x"; }), decks), badId},
        {"other extension",
         build(changed([](Json& m) { m["documents"][1]["path"] = "sets/deck-002.skribbetpack"; }), decks), badPath},
        {"other folder", build(changed([](Json& m) { m["documents"][1]["path"] = "deck-002.skribbet"; }), decks), badPath},
        {"path missing", build(changed([](Json& m) { m["documents"][1].erase("path"); }), decks), badPath},
        {"repeated id", build(changed([](Json& m) { m["documents"][1] = m["documents"][0]; }), decks), badPath},
        {"stored deck has another id",
         build(manifest, {decks[0], {"sets/deck-002.skribbet", encodeSkribArchive(other)}}),
         QStringLiteral("ID skupa se ne podudara s opisom paketa.")},
        {"deck entry not a deck", build(manifest, {decks[0], {"sets/deck-002.skribbet", R"({"format":"skribbet","version":1})"}}),
         QStringLiteral("Dokument je oštećen ili nema obavezna polja.")},
        {"manifest not JSON", [&] {
             // build() takes parsed JSON and cannot write broken text, so this manifest is added
             // as raw bytes.
             ZipBuilder zip;
             zip.add("manifest.json", "{\"format\":", 8);
             return zip.build();
         }(), QStringLiteral("Neispravan JSON zapis.")},
        {"deck filed outside the pack", build(changed([](Json& m) {
             // The organization has no category nema. The message is the library index's own, so
             // an organization in a pack is held to the same rule as an index by itself.
             m["organization"]["documentCategories"]["deck-002"] = "nema";
         }), decks), QStringLiteral("Skup je povezan s nepoznatom kategorijom.")},
        {"not an archive", QByteArray("PK\x05\x06", 4), QStringLiteral("Arhiva nije valjana ili prelazi dopuštenu veličinu.")},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf([&] { LibraryPackCodec::decode(c.file); }), c.message) << c.name;

    // The two hand-made parts are right by themselves.
    EXPECT_EQ(LibraryPackCodec::decode(build(manifest, decks)).documents.size(), 2);
}

TEST_F(LibraryPackCodecTest, DecodeCountsEntriesAgainstElements) {
    const LibraryPack p = pack(100);
    const Json manifest = manifestOf(p);
    auto decks = deckEntries(p);
    // 101 elements for 100 deck entries: the archive holds 101 entries, within the reader's limit.
    Json more = manifest;
    // Only the manifest grows, and no file for deck-101 is added. The answer is the wrong-count
    // message, although 101 elements are also more than a pack may hold.
    more["documents"].push_back({{"id", "deck-101"}, {"path", "sets/deck-101.skribbet"}});
    EXPECT_EQ(errorOf([&] { LibraryPackCodec::decode(build(more, decks)); }),
              QStringLiteral("Neispravan broj zapisa u paketu."));
}

TEST_F(LibraryPackCodecTest, DecodeStopsWhenDecksExpandPastOneHundredMegabytes) {
    // Three real decks of 30 MiB, then a deck file whose entry only declares 30 MiB: it passes the
    // limit and is refused before it is read.
    const QByteArray declaredOnly = [] {
        ZipBuilder deckZip;
        ZipBuilderEntry& e = deckZip.add("manifest.json", {}, 8);
        // The entry is added empty and then gets compressed zeros as its stored data. Both size
        // fields are set to the same 31,457,280 bytes, so they do not contradict each other.
        e.stored = ZipBuilder::deflatedZeros(30 * 1024 * 1024);
        e.size = e.localSize = 30 * 1024 * 1024;
        return deckZip.build();
    }();
    // Taken from a pack without decks: documents is an empty list to append to, and the
    // organization already has the area the decks are filed in.
    Json manifest = manifestOf(pack(0));
    QList<std::pair<QByteArray, QByteArray>> entries;
    const QList<SkribDocument> big = bigDecks(4);
    for (int i = 0; i < 4; ++i) {
        const QString path = LibraryPackCodec::documentPath(big[i].id);
        manifest["documents"].push_back({{"id", big[i].id.toStdString()}, {"path", path.toStdString()}});
        manifest["organization"]["documentCategories"][big[i].id.toStdString()] = kArea.toStdString();
        entries.append({path.toUtf8(), i < 3 ? encodeSkribArchive(big[i]) : declaredOnly});
    }
    // The three real decks come to about 90 MiB, and the 30 MiB declared by the fourth raise the
    // total to about 120.
    EXPECT_EQ(errorOf([&] { LibraryPackCodec::decode(build(manifest, entries)); }),
              QStringLiteral("Paket je veći od 100 MB nakon raspakiravanja."));
    // Within the limit the same file reaches the deck reader, which finds the damage.
    entries[3].second = ZipBuilder().build();
    // The fourth file is now an archive without entries, which adds nothing to the total, so the
    // error comes from its content and no longer from the size.
    EXPECT_EQ(errorOf([&] { LibraryPackCodec::decode(build(manifest, entries)); }),
              QStringLiteral("Neispravan sadržaj skupa kartica."));
}


// XOR with a nonzero value changes the byte whatever it was before. The array is passed by value,
// so the caller keeps the intact file for the next case.
QByteArray withByteFlipped(QByteArray bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x5A);
    return bytes;
}


// A deck's file is checked against the pack's CRC-32 as a whole, though its large media are run
// through CRC-32 once only: a changed byte is found wherever it lies, even where the deck reader
// looks at nothing, and damage is reported as damage before whatever it makes the deck reader say.
TEST_F(LibraryPackCodecTest, DecodeFindsAChangedByteAnywhereInADeckFile) {
    LibraryPack p = pack(1);
    const QByteArray picture = samples::png(100'000, 7);
    p.documents[0].cards[0].question.image = SharedBytes(picture);
    p.documents[0].cards[0].question.mime = QStringLiteral("image/png");
    const Json manifest = manifestOf(p);
    const QByteArray deck = encodeSkribArchive(p.documents[0]);
    const QByteArray name = LibraryPackCodec::documentPath(p.documents[0].id).toUtf8();
    // The picture can be found in the deck file only because it is stored there uncompressed. If
    // it were not found, indexOf would give -1 and the position would be 49,999, which the
    // assertion below catches.
    const qsizetype inPicture = deck.indexOf(picture) + 50'000;
    // The fixed part of a local header is 30 bytes long and the name follows it, so this is the
    // letter i of manifest.json. The name in the central directory stays intact, and the two then
    // disagree.
    const qsizetype inLocalName = 30 + 3;  // of the manifest, the first entry
    // The field lies directly behind the four-byte signature of the central record.
    const qsizetype versionMadeBy = deck.lastIndexOf("PK\x01\x02") + 4;  // of the last central record
    ASSERT_GT(inPicture, 50'000);

    // `crcOf` is the deck file whose CRC-32 the pack declares: the original one (the damage came
    // after the pack was written) or the changed one (only the deck's own checks can find it).
    const auto packed = [&](const QByteArray& file, const QByteArray& crcOf) {
        ZipBuilder zip;
        zip.add("manifest.json", compactJson(manifest), 8);
        // The checksum is replaced after the entry is added, so a changed file can carry the one
        // of the original. If both arguments are the same file, the checksum is simply correct.
        zip.add(name, file, 8).crc = ZipBuilder::crc32(crcOf);
        return zip.build();
    };
    const QString damaged = QStringLiteral("Oštećen ZIP zapis.");
    struct Case { const char* name; qsizetype at; bool packCrcOfOriginal; QString message; };
    // When the pack has the CRC of the original, each change is reported as damage, even the local
    // name, for which the deck reader has its own message. When it has the CRC of the changed
    // file, the pack sees nothing wrong: the picture is then caught by the checksum in the deck's
    // archive and the name by the comparison of names, while the unread field passes and the deck
    // loads.
    const Case cases[] = {
        {"picture, pack's CRC of the original", inPicture, true, damaged},
        {"unread header field, pack's CRC of the original", versionMadeBy, true, damaged},
        {"local name, pack's CRC of the original", inLocalName, true, damaged},
        {"local name, pack's CRC of the changed file", inLocalName, false, QStringLiteral("Nazivi ZIP zapisa se ne podudaraju.")},
        {"picture, pack's CRC of the changed file", inPicture, false, damaged},
        {"unread header field, pack's CRC of the changed file", versionMadeBy, false, QStringLiteral("(no error)")},
    };
    for (const Case& c : cases) {
        const QByteArray changed = withByteFlipped(deck, c.at);
        EXPECT_EQ(errorOf([&] { LibraryPackCodec::decode(packed(changed, c.packCrcOfOriginal ? deck : changed)); }), c.message)
            << c.name;
    }
    // With nothing flipped the same construction decodes and returns the picture byte for byte, so
    // the errors above come from the changed bytes and not from how the pack was put together.
    EXPECT_EQ(LibraryPackCodec::decode(packed(deck, deck)).documents[0].cards[0].question.image.bytes(), picture);
}

}  // namespace
