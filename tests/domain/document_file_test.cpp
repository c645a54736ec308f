/*
 * Pins down how a deck is written to and read back from both file forms: the ZIP archive with a
 * manifest and media named by hash, and the older JSON text with inline Base64. The writing tests
 * compare exact manifest text, entry order, compression methods and dates; the round-trip tests
 * decode what was encoded and compare the decks member by member. Sizes near 32 MiB are reached by
 * measuring a first draft and correcting it, so that the writer, validation and size prediction
 * can be held against each other within a few bytes.
 */
#include "domain/document_file.h"
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"
#include "support/zip_builder.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

namespace {

using samples::deck;

constexpr qsizetype kMiB = 1024 * 1024;

// Returns what errorOf reports for one decode, which is "(no error)" when nothing is thrown. With
// requireContent left true, a deck of no cards is refused as well.
QString decodeError(const QByteArray& bytes, bool requireContent = true) {
    return errorOf([&] { SkribDocument::decode(bytes, requireContent); });
}

// Unpacks the entry instead of searching the archive bytes, since the writer deflates the
// manifest. An archive without that entry gives an empty array, so the caller's comparison fails
// and no null pointer is followed.
QByteArray manifestOf(const QByteArray& archive) {
    const ZipEntries entries = SafeZip::entries(archive);
    const ZipEntry* manifest = entries.find(QStringLiteral("manifest.json"));
    if (!manifest) return {};
    return SafeZip::unpack(*manifest);
}

// Keeps the order in which SafeZip lists the entries, because the golden test checks order as well
// as names.
QStringList entryNames(const QByteArray& archive) {
    QStringList names;
    const ZipEntries entries = SafeZip::entries(archive);
    for (const ZipEntry& e : entries.list()) names << e.name;
    return names;
}

// An entry is named by the hash of its content, so equal pictures get one name and the expected
// name can be worked out from the sample bytes alone.
QString mediaName(const QByteArray& bytes) { return QStringLiteral("media/") + sha256Hex(bytes); }

// The sample deck of the golden manifest: every kind of member once, a picture used twice.
SkribDocument richDeck() {
    SkribDocument d = deck(2);
    // Quotes, a backslash and a line feed each need an escape in JSON, while the letters outside
    // ASCII in the author's name are to stay raw UTF-8.
    d.description = QStringLiteral("Opis \"navodnici\" \\ i\nnovi red");
    d.category = QStringLiteral("Geografija");
    d.author = QStringLiteral("Ana Đurić");
    // Six fractional digits: the manifest must keep the microseconds, while a time on a whole
    // second is written with three zeros.
    d.updatedAt = samples::time("2025-03-02T09:00:00.123456Z");
    d.thumbnail = SharedBytes(samples::jpeg());
    d.thumbnailMime = "image/jpeg";
    d.cards[0].question = samples::imageSide(samples::png(), QStringLiteral("Zagreb je glavni grad?"));
    // Characters 0 up to but not including 6, the word "Zagreb".
    d.cards[0].question.boldRanges = {{0, 6}};
    // A whole size is written as 16.0; the 12.5 on the second card covers a size with a fraction.
    d.cards[0].question.fontSize = 16;
    d.cards[0].answer.text = QStringLiteral("Da");
    d.cards[0].answer.audio = SharedBytes(samples::wav());
    d.cards[0].answer.audioType = "audio/wav";
    // Equal bytes in a buffer of their own.
    d.cards[1].question = samples::imageSide(samples::png(), QStringLiteral("Split\tgrad"));
    d.cards[1].question.fontSize = 12.5;
    d.cards[1].answer.text = QStringLiteral("Ne");
    return d;
}

// Compares member by member so that a failure names the field that differs. The card count is an
// ASSERT because the loop indexes both lists with one counter; it leaves this helper only, and the
// calling test goes on with its next line.
void expectSameDeck(const SkribDocument& a, const SkribDocument& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.thumbnail, b.thumbnail);
    EXPECT_EQ(a.thumbnailMime, b.thumbnailMime);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.updatedAt, b.updatedAt);
    ASSERT_EQ(a.cards.size(), b.cards.size());
    for (qsizetype i = 0; i < a.cards.size(); ++i) {
        EXPECT_EQ(a.cards[i].id, b.cards[i].id);
        // Pointers let one body check question and answer without copying either side.
        for (const auto& [x, y] : {std::pair{&a.cards[i].question, &b.cards[i].question},
                                   std::pair{&a.cards[i].answer, &b.cards[i].answer}}) {
            EXPECT_EQ(x->text, y->text);
            EXPECT_EQ(x->fontSize, y->fontSize);
            EXPECT_EQ(x->boldRanges, y->boldRanges);
            EXPECT_EQ(x->image, y->image);
            EXPECT_EQ(x->mime, y->mime);
            EXPECT_EQ(x->audio, y->audio);
            EXPECT_EQ(x->audioType, y->audioType);
        }
    }
}

// ---- writing

TEST(DocumentFileWriting, GoldenManifest) {
    // The expected text fixes the key order too, and shows that optional members are left out: the
    // second card has no boldRanges, and its answer has neither size nor media.
    const QByteArray archive = encodeSkribArchive(richDeck());
    const QString png = mediaName(samples::png()), wav = mediaName(samples::wav()), jpeg = mediaName(samples::jpeg());
    // Each %1 is filled within its own piece before the pieces are joined, so the four media
    // references cannot take each other's name.
    const QString expected =
        QStringLiteral(R"({"format":"skribbet","version":4,"id":"deck-1","title":"Glavni gradovi",)") +
        QStringLiteral(R"("description":"Opis \"navodnici\" \\ i\nnovi red","category":"Geografija","author":"Ana Đurić",)") +
        QStringLiteral(R"("language":"hr","createdAt":"2025-03-01T08:15:00.000Z","updatedAt":"2025-03-02T09:00:00.123456Z",)") +
        QStringLiteral(R"("cards":[{"id":"c1","question":{"text":"Zagreb je glavni grad?","boldRanges":[{"start":0,"end":6}],)") +
        QStringLiteral(R"("fontSize":16.0,"image":{"mime":"image/png","file":"%1"}},)").arg(png) +
        QStringLiteral(R"("answer":{"text":"Da","audio":{"mime":"audio/wav","file":"%1"}}},)").arg(wav) +
        QStringLiteral(R"({"id":"c2","question":{"text":"Split\tgrad","fontSize":12.5,"image":{"mime":"image/png","file":"%1"}},)").arg(png) +
        QStringLiteral(R"("answer":{"text":"Ne"}}],"thumbnail":{"mime":"image/jpeg","file":"%1"}})").arg(jpeg);
    EXPECT_EQ(QString::fromUtf8(manifestOf(archive)), expected);
    // Manifest first, then each distinct medium in the order first met: cover, pictures, clips.
    EXPECT_EQ(entryNames(archive), (QStringList{"manifest.json", jpeg, png, wav}));
    const ZipEntries entries = SafeZip::entries(archive);
    // Method 8 is deflate and 0 is stored: the manifest shrinks as text, while media keep their
    // exact length in the archive. The size tests below depend on that.
    EXPECT_EQ(entries.list()[0].method, 8);
    for (qsizetype i = 1; i < entries.size(); ++i) EXPECT_EQ(entries.list()[i].method, 0);
}

// The date bytes checked at the end follow from the DOS format: (2000 - 1980) << 9 | 1 << 5 | 1 =
// 0x2821, stored low byte first as 21 28, after two zero bytes for midnight.
TEST(DocumentFileWriting, SameDeckGivesTheSameBytes) {
    const SkribDocument d = richDeck();
    const QByteArray first = encodeSkribArchive(d);
    QByteArray second;
    {
        // The clock does not reach the file.
        ClockOverride clock([] { return samples::time("2031-07-07T07:07:07Z"); });
        // Written under another current time and through the member function, so this also
        // compares encode with encodeSkribArchive.
        second = d.encode();
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(encodeSkribArchive(d.copy()), first);
    // Every entry dated 2000-01-01 00:00:00 (local header: time at 10, date at 12).
    EXPECT_EQ(first.mid(10, 4).toHex(), QByteArray("00002128"));
}

TEST(DocumentFileWriting, DeckWithoutMediaIsOneManifestEntry) {
    const QByteArray archive = encodeSkribArchive(deck(3));
    EXPECT_EQ(entryNames(archive), QStringList{"manifest.json"});
    const QByteArray manifest = manifestOf(archive);
    // Absent optional members leave no key at all, not a null, so searching for the quoted key is
    // enough.
    for (const char* key : {"\"thumbnail\"", "\"image\"", "\"audio\"", "\"boldRanges\"", "\"fontSize\""})
        EXPECT_FALSE(manifest.contains(key)) << key;
}

TEST(DocumentFileWriting, TypeIsWrittenEmptyWhenTheDeckHoldsNone) {
    SkribDocument d = deck(1);
    d.cards[0].question = samples::imageSide(samples::png(), "q");
    // The archive form writes a missing type as an empty string, where the legacy form writes
    // null. The writer lets it through, although the reader refuses a picture with an empty type.
    d.cards[0].question.mime.reset();
    const QByteArray manifest = manifestOf(encodeSkribArchive(d));
    EXPECT_TRUE(manifest.contains(QStringLiteral(R"("image":{"mime":"","file":"%1"})").arg(mediaName(samples::png())).toUtf8()));
}

TEST(DocumentFileWriting, UnpairedSurrogateIsWrittenAsReplacementCharacter) {
    SkribDocument d = deck(1);
    // U+D800 and its replacement U+FFFD are both one UTF-16 unit, so the bold range from 1 to 3
    // still covers the same two characters after reading.
    d.cards[0].question.text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    d.cards[0].question.boldRanges = {{1, 3}};
    const QByteArray archive = encodeSkribArchive(d);
    // The literal is split after BD because b is a hex digit and would otherwise be taken into the
    // escape.
    EXPECT_TRUE(manifestOf(archive).contains("\"text\":\"a\xEF\xBF\xBD" "b\""));
    const SkribDocument read = SkribDocument::decode(archive);
    EXPECT_EQ(read.cards[0].question.text, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    EXPECT_EQ(read.cards[0].question.boldRanges, (BoldRanges{{1, 3}}));
}

TEST(DocumentFileWriting, SizeRules) {
    SkribDocument d = deck(7);
    // Seven pictures of 5 MiB make 35 MiB. Each is built with its own number, since equal pictures
    // would be stored once and the deck would fit.
    for (int i = 0; i < 7; ++i) d.cards[i].question = samples::imageSide(samples::png(5 * kMiB, i));
    EXPECT_EQ(errorOf([&] { encodeSkribArchive(d); }),
              QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));

    // Shrink the last picture until the archive nearly reaches 32 MiB: the headers then take
    // more than deflating saves on the manifest, so the media fit while the file barely does.
    d.cards[6].question = samples::imageSide(samples::png(2 * kMiB - 8192, 6));
    // Media are stored uncompressed, so one more picture byte is one more archive byte. Adding the
    // measured slack less 8 aims at 32 MiB - 8. The new picture's hash can change the deflated
    // manifest by a few bytes, hence the window of 16 checked below.
    const qsizetype last = 2 * kMiB - 8192 + (32 * kMiB - encodeSkribArchive(d).size()) - 8;
    d.cards[6].question = samples::imageSide(samples::png(last, 6));
    const QByteArray archive = encodeSkribArchive(d);
    ASSERT_LE(archive.size(), 32 * kMiB);
    ASSERT_GT(archive.size(), 32 * kMiB - 16);
    EXPECT_NO_THROW(d.validate());
    EXPECT_EQ(SkribDocument::decode(archive).cards.size(), 7);
    EXPECT_EQ(predictedSkribArchiveSize(d), archive.size());
    // The expanded size is the unpacked manifest plus the media, without headers. Here it stays
    // below the archive size, so the archive's own length meets the limit first.
    EXPECT_EQ(expandedSkribFileSize(archive), manifestOf(archive).size() + 6 * 5 * kMiB + last);
    EXPECT_LT(expandedSkribFileSize(archive), archive.size());

    // 64 bytes more push the archive about 56 past the limit while manifest and media together
    // still fit. That is a separate check with the shorter message, and validate must report it in
    // the same words.
    d.cards[6].question = samples::imageSide(samples::png(last + 64, 6));
    EXPECT_EQ(errorOf([&] { encodeSkribArchive(d); }), QStringLiteral("Skup je veći od 32 MB."));
    EXPECT_EQ(errorOf([&] { d.validate(); }), QStringLiteral("Skup je veći od 32 MB."));
}

TEST(DocumentFileReading, InputLimitIsExactly32MiB) {
    QByteArray legacy = deck(1).encodeLegacy();
    // JSON allows white space after the value, so the padding changes nothing but the length:
    // exactly 32 MiB is read, one byte more is refused.
    legacy.append(QByteArray(32 * kMiB - legacy.size(), ' '));
    EXPECT_EQ(SkribDocument::decode(legacy).cards.size(), 1);
    EXPECT_EQ(decodeError(legacy + " "), QStringLiteral("Skup je veći od 32 MB."));
}

TEST(DocumentFileWriting, ValidationAgreesWithTheWriterAtTheLimit) {
    // Text that the manifest escapes six times over, with media that bring manifest and media
    // to the limit within a few bytes either way.
    SkribDocument d = deck(6);
    // U+0001 is written as a six-byte escape, so these 20,000 characters, the most a side may
    // hold, become 120,000 bytes.
    d.cards[0].question.text = QString(20000, QChar(1));
    // Each repeat is 5 UTF-16 units but 11 manifest bytes: 3 for the euro sign, 4 for the emoji
    // and 2 each for the escaped quote and backslash. A size counted in characters would miss the
    // limit.
    d.cards[1].answer.text = QString::fromUtf16(u"\u20ac\U0001F600\"\\").repeated(2000);
    for (int i = 0; i < 6; ++i) d.cards[i].answer.image = SharedBytes(samples::png(5 * kMiB, i)), d.cards[i].answer.mime = "image/png";
    d.thumbnail = SharedBytes(samples::jpeg(1000));
    d.thumbnailMime = "image/jpeg";
    // Measured with a small cover. The manifest holds the cover's name and type but not its bytes,
    // and the name's length is fixed, so this size stays right for the larger covers below.
    const qsizetype manifest = manifestOf(encodeSkribArchive(d)).size();
    const qsizetype room = 32 * kMiB - manifest - 6 * 5 * kMiB;
    // A cover of exactly room bytes brings manifest and media to 32 MiB. The repetitive manifest
    // deflates by far more than the headers add, so this sum decides and not the archive's length.
    for (const qsizetype cover : {room - 1, room, room + 1}) {
        d.thumbnail = SharedBytes(samples::jpeg(cover));
        const QString writer = errorOf([&] { encodeSkribArchive(d); });
        EXPECT_EQ(errorOf([&] { d.validate(); }), writer) << cover - room;
        // Ties both to the expected answer; without this line, writer and validation could agree
        // on a wrong limit.
        EXPECT_EQ(writer == QStringLiteral("(no error)"), cover <= room) << cover - room;
    }
}

TEST(DocumentFileWriting, PredictedSizeIsTheWrittenSize) {
    SkribDocument many = deck(2000);
    // 286 of the 2,000 cards get a picture of their own, so the prediction has to account for many
    // headers and names as well as for the deflated manifest.
    for (int i = 0; i < 2000; i += 7) many.cards[i].answer = samples::imageSide(samples::png(100, i), "x");
    // The deck without cards belongs here because encoding does not ask for any.
    for (const SkribDocument& d : {deck(0), deck(1), richDeck(), many})
        EXPECT_EQ(predictedSkribArchiveSize(d), encodeSkribArchive(d).size()) << d.cards.size();
}

// ---- round trips

TEST(DocumentFileRoundTrip, EveryMemberSurvives) {
    const SkribDocument d = richDeck();
    // richDeck holds its repeated picture in two buffers, so the sharing checked below comes from
    // the reader and not from the input.
    const SkribDocument read = SkribDocument::decode(d.encode());
    expectSameDeck(d, read);
    // Equal bytes come back as one buffer.
    EXPECT_TRUE(read.cards[0].question.image.sameBuffer(read.cards[1].question.image));
}

TEST(DocumentFileRoundTrip, TextsOutsideAscii) {
    SkribDocument d = deck(1);
    // Besides two control characters it has some that JSON writers may escape without need: DEL,
    // U+0085, the line and paragraph separators, the slash and a character stored as a surrogate
    // pair.
    const QString tricky = QString::fromUtf16(u"č\u0001\u001f\u007f\u0085\u2028\u2029\U0001F600 \"\\/ </script>");
    d.title = tricky;
    d.cards[0].question.text = tricky;
    const QByteArray archive = d.encode();
    const QByteArray manifest = manifestOf(archive);
    // Control characters below U+0020 are escaped in lowercase hex; everything else is raw UTF-8.
    EXPECT_TRUE(manifest.contains("\"title\":\"\xC4\x8D\\u0001\\u001f\x7F\xC2\x85\xE2\x80\xA8\xE2\x80\xA9\xF0\x9F\x98\x80 \\\"\\\\/ </script>\""));
    EXPECT_EQ(SkribDocument::decode(archive).cards[0].question.text, tricky);
}

TEST(DocumentFileRoundTrip, DraftWithoutCardsNeedsRequireContentOff) {
    // Encoding a deck of no cards works; the reader's flag decides whether it may be opened.
    const QByteArray archive = deck(0).encode();
    EXPECT_EQ(decodeError(archive), QStringLiteral("Skup mora sadržavati 1–2000 kartica."));
    EXPECT_EQ(SkribDocument::decode(archive, false).cards.size(), 0);
}

TEST(DocumentFileRoundTrip, LegacyEncodingReadsBack) {
    SkribDocument d = richDeck();
    // The legacy text repeats the shared picture in full at both places, so the reader has to find
    // the match from the content.
    const SkribDocument read = SkribDocument::decode(d.encodeLegacy());
    expectSameDeck(d, read);
    EXPECT_TRUE(read.cards[0].question.image.sameBuffer(read.cards[1].question.image));
}

// ---- the legacy JSON form

TEST(LegacyJson, GoldenTextWithInlineMedia) {
    SkribDocument d = deck(1);
    // The length is given: 8 signature bytes and 4 more. Twelve divides by 3, so the Base64 text
    // has 16 characters and no padding.
    d.thumbnail = SharedBytes(QByteArray("\x89PNG\r\n\x1a\n" "abcd", 12));
    d.thumbnailMime = "image/png";
    // No type is set for the clip, which the legacy form writes as null.
    d.cards[0].answer.audio = SharedBytes(QByteArray("ID3abcdefghi"));
    // A third has no finite binary form, so this checks that enough digits are written to read the
    // same double back.
    d.cards[0].answer.fontSize = 13.0 + 1.0 / 3.0;
    const QByteArray expected =
        R"({"format":"skribbet","version":3,"id":"deck-1","title":"Glavni gradovi","description":"",)"
        R"("category":"","author":"","language":"hr","thumbnail":{"mime":"image/png","base64":"iVBORw0KGgphYmNk"},)"
        R"("createdAt":"2025-03-01T08:15:00.000Z","updatedAt":"2025-03-02T09:00:00.000Z",)"
        R"("cards":[{"id":"c1","question":{"text":"Pitanje 1"},)"
        R"("answer":{"text":"Odgovor 1","fontSize":13.333333333333334,"audio":{"mime":null,"base64":"SUQzYWJjZGVmZ2hp"}}}]})";
    EXPECT_EQ(d.encodeLegacy(), expected);
    // Without media the version stays.
    const QByteArray plain = QByteArray::fromStdString(d.toJson(false).dump());
    EXPECT_TRUE(plain.startsWith(R"({"format":"skribbet","version":3,)"));
    EXPECT_FALSE(plain.contains("base64"));
}

TEST(LegacyJson, VersionIsTheLowestThatFits) {
    SkribDocument d = deck(2);
    // Plain text needs version 1, audio 2 and a cover 3. The last call leaves the media out, yet
    // the cover still counts.
    EXPECT_EQ(d.toJson()["version"], 1);
    d.cards[1].question.audio = SharedBytes(samples::wav());
    EXPECT_EQ(d.toJson()["version"], 2);
    d.thumbnail = SharedBytes(samples::png());
    EXPECT_EQ(d.toJson(false)["version"], 3);
}


// A file near the limit made by hand: a long description (which deflates to little), six 5 MiB
// pictures and a cover that brings manifest and media to `total` bytes, with the deck's times as
// given.
QByteArray handMadeFile(const char* time, qint64 total) {
    QList<QByteArray> pictures;
    // Distinct pictures, so that no two of them fall together under one name.
    for (int i = 0; i < 6; ++i) pictures.append(samples::png(5 * kMiB, i));
    // The text is put together by hand because the writer would normalise the times, and one test
    // needs times without milliseconds. The cover is a parameter because its hash appears in the
    // manifest.
    const auto manifestWith = [&](const QByteArray& cover) {
        QByteArray text = R"({"format":"skribbet","version":4,"id":"deck-1","title":"Naslov","description":")" +
                          QByteArray(10000, 'a') + R"(","category":"","author":"","language":"hr","createdAt":")" + time +
                          R"(","updatedAt":")" + time + R"(","cards":[)";
        for (int i = 0; i < 6; ++i)
            text += (i ? "," : "") + QStringLiteral(R"({"id":"c%1","question":{"text":"P"},"answer":{"text":"O","image":{"mime":"image/png","file":"%2"}}})")
                                         .arg(i)
                                         .arg(mediaName(pictures[i]))
                                         .toUtf8();
        return text + R"(],"thumbnail":{"mime":"image/png","file":")" + mediaName(cover).toUtf8() + "\"}}";
    };
    // The cover's name is as long whatever its bytes, so its size follows from a first draft.
    const qint64 coverSize = total - 6 * 5 * kMiB - manifestWith(samples::png()).size();
    // With total at 32 MiB the pictures take 30 MiB, which leaves the cover 2 MiB less the
    // manifest. Deflating the description saves close to 10,000 bytes, which pays for the ZIP
    // headers and keeps the archive itself under the limit.
    const QByteArray cover = samples::png(coverSize, 9);
    ZipBuilder zip;
    zip.add("manifest.json", manifestWith(cover), 8);
    zip.add(mediaName(cover).toUtf8(), cover);
    for (const QByteArray& p : pictures) zip.add(mediaName(p).toUtf8(), p);
    return zip.build();
}


// A deck read from a file within the limits is refused when the writer would refuse to write it
// again: times without milliseconds are written with them, so the manifest grows past the limit.
TEST(DocumentFileReading, RefusesADeckThatWouldBeTooLargeWrittenAgain) {
    const qint64 limit = 32 * kMiB;
    // These times are already in the writer's form, so writing again adds nothing and a sum of
    // exactly 32 MiB is accepted.
    const QByteArray same = handMadeFile("2025-03-01T08:15:00.000Z", limit);
    ASSERT_LE(same.size(), limit);
    EXPECT_EQ(manifestOf(encodeSkribArchive(SkribDocument::decode(same))), manifestOf(same)) << "the writer's own text";

    // Each of the two times gains ".000", so the manifest grows by 8 bytes: limit - 4 becomes
    // limit + 4 and is refused, while limit - 8 below becomes exactly the limit and is read.
    const QByteArray growing = handMadeFile("2025-03-01T08:15:00Z", limit - 4);
    ASSERT_LE(growing.size(), limit);
    EXPECT_EQ(decodeError(growing), QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
    EXPECT_EQ(SkribDocument::decode(handMadeFile("2025-03-01T08:15:00Z", limit - 8)).cards.size(), 6);
}

}  // namespace
