/*
 * Feeds the deck reader hand-made input, valid and broken, and checks the exact message that comes
 * back. Legacy cases start from one small valid JSON deck, change it and decode its text; archive
 * cases do the same with a manifest and a list of media put together as a ZIP. Cases with two
 * faults at once fix the order of the checks, since the first one met decides the message. The
 * rest covers text encoding, limits on counts and sizes, sharing of equal media and the expanded
 * size of a file.
 */
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"
#include "support/zip_builder.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
// The general message for a wrong shape, such as a missing card list or a card that is no object.
// Many fields with rules of their own have their own messages.
const QString kDamaged = QStringLiteral("Dokument je oštećen ili nema obavezna polja.");
// Stands for success in the tables, so that accepted and refused input can be listed side by side.
const QString kOk = QStringLiteral("(no error)");

// Turns the outcome into one string. FormatError alone is caught: another exception type goes on
// to the test framework and fails the test, so the reader has to report bad input as FormatError.
QString decodeError(const QByteArray& bytes, bool requireContent = true) {
    try {
        SkribDocument::decode(bytes, requireContent);
    } catch (const FormatError& e) {
        return e.message();
    }
    return kOk;
}

// Gives compact JSON without spaces, which the byte replacements further down rely on when they
// look for text such as "version":1.
QByteArray text(const Json& json) { return QByteArray::fromStdString(json.dump()); }
std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }
// The legacy form of a medium, with its bytes inline. The type is passed apart from the bytes so
// that a case can declare the wrong one.
Json medium(const char* mime, const QByteArray& bytes) { return Json{{"mime", mime}, {"base64", base64(bytes)}}; }

// A valid legacy deck of version 1 with one card.
Json legacyDeck() {
    // Parsed afresh on each call, so a change made by one case cannot reach the next. "Pitanje"
    // has 7 characters, which the bold range cases count on.
    return Json::parse(R"({"format":"skribbet","version":1,"id":"deck-1","title":"Naslov","description":"",
        "category":"","author":"","language":"hr","createdAt":"2025-03-01T08:15:00.000Z",
        "updatedAt":"2025-03-02T09:00:00.000Z",
        "cards":[{"id":"c1","question":{"text":"Pitanje"},"answer":{"text":"Odgovor"}}]})");
}

struct JsonCase {
    const char* what;
    // Receives the valid deck and spoils or extends it in place.
    std::function<void(Json&)> change;
    QString expected;
};

void runLegacyCases(const std::vector<JsonCase>& cases) {
    for (const JsonCase& c : cases) {
        Json json = legacyDeck();
        c.change(json);
        // An EXPECT, so one failing case is printed by name and the others still run.
        EXPECT_EQ(decodeError(text(json)), c.expected) << c.what;
    }
}

// Returns a reference into the deck, so assigning through it changes the deck itself.
Json& question(Json& deck) { return deck["cards"][0]["question"]; }

TEST(LegacyReading, ReadsEveryMember) {
    Json json = legacyDeck();
    // The cover needs version 3, which allows the audio too.
    json["version"] = 3;
    json["description"] = "Opis";
    json["thumbnail"] = medium("image/jpeg", samples::jpeg());
    // The ranges 0-2 and 2-4 touch without overlapping and become 0-4. The last one ends at 7, the
    // length of the text, which is allowed because the end is exclusive.
    question(json)["boldRanges"] = Json::parse(R"([{"start":0,"end":2},{"start":2,"end":4},{"start":5,"end":7}])");
    question(json)["fontSize"] = 20;  // an integer is a size too
    question(json)["image"] = medium("image/webp", samples::webp());
    json["cards"][0]["answer"]["audio"] = medium("audio/mp4", samples::m4a());
    // A member the reader does not know is ignored, not refused.
    json["unknown"] = {1, 2, 3};
    const SkribDocument d = SkribDocument::decode(text(json));
    EXPECT_EQ(d.id, QStringLiteral("deck-1"));
    EXPECT_EQ(d.title, QStringLiteral("Naslov"));
    EXPECT_EQ(d.description, QStringLiteral("Opis"));
    EXPECT_EQ(d.thumbnail.bytes(), samples::jpeg());
    EXPECT_EQ(d.thumbnailMime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(d.createdAt, samples::time("2025-03-01T08:15:00Z"));
    const CardSide& q = d.cards[0].question;
    EXPECT_EQ(q.boldRanges, (BoldRanges{{0, 4}, {5, 7}}));  // merged on reading
    EXPECT_EQ(q.fontSize, 20.0);
    EXPECT_EQ(q.mime, QStringLiteral("image/webp"));
    EXPECT_EQ(d.cards[0].answer.audio.bytes(), samples::m4a());
    EXPECT_EQ(d.cards[0].answer.audioType, QStringLiteral("audio/mp4"));
}

TEST(LegacyReading, NullMembersMeanNone) {
    // The deck says version 1, so this also shows that a null cover or clip does not count as one
    // when the version rules are applied.
    Json json = legacyDeck();
    json["thumbnail"] = nullptr;
    question(json)["boldRanges"] = nullptr;
    question(json)["fontSize"] = nullptr;
    question(json)["image"] = nullptr;
    question(json)["audio"] = nullptr;
    const SkribDocument d = SkribDocument::decode(text(json));
    EXPECT_FALSE(d.thumbnail);
    EXPECT_FALSE(d.cards[0].question.fontSize);
    EXPECT_TRUE(d.cards[0].question.boldRanges.isEmpty());
}

TEST(LegacyReading, ZonelessTimesAreLocal) {
    Json json = legacyDeck();
    // Without a zone the time is read as local. The expected value is built as local time too, so
    // the test does not depend on the zone of the machine it runs on.
    json["createdAt"] = "2025-03-01T08:15:00";
    // A space in place of T, a single fractional digit and an offset: .5 is 500 ms, and 10:00 at
    // +02:00 is 08:00 UTC.
    json["updatedAt"] = "2025-07-01 10:00:00.5+02:00";
    const SkribDocument d = SkribDocument::decode(text(json));
    EXPECT_EQ(d.createdAt.millis(), QDateTime(QDate(2025, 3, 1), QTime(8, 15), Qt::LocalTime).toMSecsSinceEpoch());
    EXPECT_EQ(d.updatedAt, samples::time("2025-07-01T08:00:00.500Z"));
}

TEST(LegacyReading, FormatAndVersion) {
    const QString unsupported = QStringLiteral("Nepodržan format ili verzija dokumenta.");
    // Plain JSON goes up to version 3; 4 belongs to the archive. The version has to be an integer,
    // so 1.0 is refused although it equals 1. Audio needs at least 2 and a cover 3, and a deck
    // that declares less is refused with a message naming the version it needs.
    runLegacyCases({
        {"version 2", [](Json& j) { j["version"] = 2; }, kOk},
        {"version 4 in plain JSON", [](Json& j) { j["version"] = 4; }, unsupported},
        {"version 0", [](Json& j) { j["version"] = 0; }, unsupported},
        {"version as a float", [](Json& j) { j["version"] = 1.0; }, unsupported},
        {"version as text", [](Json& j) { j["version"] = "1"; }, unsupported},
        {"no version", [](Json& j) { j.erase("version"); }, unsupported},
        {"another format", [](Json& j) { j["format"] = "skribbet-pack"; }, unsupported},
        {"no format", [](Json& j) { j.erase("format"); }, unsupported},
        {"version 1 with audio", [](Json& j) { j["cards"][0]["answer"]["audio"] = medium("audio/wav", samples::wav()); },
         QStringLiteral("Zvučni zapis zahtijeva verziju formata 2.")},
        {"version 2 with audio", [](Json& j) { j["version"] = 2; j["cards"][0]["answer"]["audio"] = medium("audio/wav", samples::wav()); }, kOk},
        {"version 2 with a cover", [](Json& j) { j["version"] = 2; j["thumbnail"] = medium("image/png", samples::png()); },
         QStringLiteral("Naslovna slika zahtijeva verziju formata 3.")},
        {"version 3 with a cover", [](Json& j) { j["version"] = 3; j["thumbnail"] = medium("image/png", samples::png()); }, kOk},
        {"version rules come after validation", [](Json& j) {
             // Two faults at once: a cover in version 1 and a blank title. The title's message
             // wins, so validation runs before the version rules.
             j["thumbnail"] = medium("image/png", samples::png());
             j["title"] = " ";
         }, QStringLiteral("Upiši naslov (najviše 200 znakova).")},
    });
}

TEST(LegacyReading, DeckMembers) {
    // Several cases fix the order of the checks. The 2001 cards are plain numbers, yet their count
    // is reported and not their shape, so the count is checked first. With a bad id and a bad card
    // together, the id is reported. A title of 201 characters already fails as a field while
    // reading, unlike the blank title above, which gets as far as validation.
    runLegacyCases({
        {"no cards", [](Json& j) { j.erase("cards"); }, kDamaged},
        {"cards not a list", [](Json& j) { j["cards"] = Json::object(); }, kDamaged},
        {"2001 cards", [](Json& j) { j["cards"] = Json::array(); for (int i = 0; i < 2001; ++i) j["cards"].push_back(1); },
         QStringLiteral("Previše kartica.")},
        {"empty card list", [](Json& j) { j["cards"] = Json::array(); }, QStringLiteral("Skup mora sadržavati 1–2000 kartica.")},
        {"bad id", [](Json& j) { j["id"] = "a b"; }, QStringLiteral("Neispravan identifikator.")},
        {"id as a number", [](Json& j) { j["id"] = 7; }, QStringLiteral("Neispravan identifikator.")},
        {"title of 200", [](Json& j) { j["title"] = std::string(200, 't'); }, kOk},
        {"title of 201", [](Json& j) { j["title"] = std::string(201, 't'); }, QStringLiteral("Neispravno polje: title.")},
        {"title of 200 code units in two-byte letters", [](Json& j) {
             // Each letter takes two UTF-8 bytes, so this title is 400 bytes long and still
             // passes: the limit of 200 does not count bytes.
             std::string s; for (int i = 0; i < 200; ++i) s += "č";
             j["title"] = s;
         }, kOk},
        {"missing description", [](Json& j) { j.erase("description"); }, QStringLiteral("Neispravno polje: description.")},
        {"category of 201", [](Json& j) { j["category"] = std::string(201, 'c'); }, QStringLiteral("Neispravno polje: category.")},
        {"author as null", [](Json& j) { j["author"] = nullptr; }, QStringLiteral("Neispravno polje: author.")},
        {"language as a number", [](Json& j) { j["language"] = 5; }, QStringLiteral("Neispravno polje: language.")},
        {"title checked before description", [](Json& j) { j.erase("title"); j.erase("description"); }, QStringLiteral("Neispravno polje: title.")},
        {"missing creation time", [](Json& j) { j.erase("createdAt"); }, kDamaged},
        {"malformed update time", [](Json& j) { j["updatedAt"] = "2025-02-30T00:00:00Z"; }, QStringLiteral("Neispravan zapis datuma i vremena.")},
        {"card not an object", [](Json& j) { j["cards"][0] = "card"; }, kDamaged},
        {"card without a question", [](Json& j) { j["cards"][0].erase("question"); }, kDamaged},
        {"card with a bad id", [](Json& j) { j["cards"][0]["id"] = std::string(81, 'k'); }, QStringLiteral("Neispravan identifikator.")},
        {"root members before cards", [](Json& j) { j["id"] = "?"; j["cards"][0] = 1; }, QStringLiteral("Neispravan identifikator.")},
    });
}

// A medium's declared type has to match its bytes: a PNG declared as JPEG is refused with the same
// message as a WAV clip given as a picture. The clip and cover cases set a version that allows
// them, which leaves the type as the one fault. The last two cases hold two faults, and the
// question's font size is reported before the answer's text and before the empty title.
TEST(LegacyReading, SideMembers) {
    const QString bold = QStringLiteral("Neispravno podebljavanje teksta.");
    const QString font = QStringLiteral("Veličina slova mora biti između 12 i 64.");
    const QString sideText = QStringLiteral("Tekst kartice nije valjan (najviše 20.000 znakova).");
    // Range bounds must be integers, so 1.0 is refused, while a font size may be either kind of
    // number. The start of -4294967296 is -2^32: cut to 32 bits it would become 0, and 0-2 would
    // look valid, so bounds have to be checked before narrowing. 18446744073709551615 is 2^64 - 1,
    // beyond a signed 64-bit number. The end of 8 is one past the 7 characters of the text.
    runLegacyCases({
        {"text of 20,000", [](Json& j) { question(j)["text"] = std::string(20000, 'x'); }, kOk},
        {"text of 20,001", [](Json& j) { question(j)["text"] = std::string(20001, 'x'); }, sideText},
        {"no text", [](Json& j) { question(j).erase("text"); }, sideText},
        {"text as a number", [](Json& j) { question(j)["text"] = 1; }, sideText},
        {"ranges not a list", [](Json& j) { question(j)["boldRanges"] = "0-2"; }, bold},
        {"range not an object", [](Json& j) { question(j)["boldRanges"] = {1}; }, bold},
        {"range start as a float", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":1.0,"end":2}])"); }, bold},
        {"range without an end", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":1}])"); }, bold},
        {"range past the text", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":1,"end":8}])"); }, bold},
        {"range far outside int", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":-4294967296,"end":2}])"); }, bold},
        {"range beyond 64 bits", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":0,"end":18446744073709551615}])"); }, bold},
        {"overlapping ranges", [](Json& j) { question(j)["boldRanges"] = Json::parse(R"([{"start":0,"end":3},{"start":2,"end":4}])"); }, bold},
        {"2001 ranges", [](Json& j) {
             // Long enough for the last range, 4000-4001, to lie within the text, which leaves the
             // number of ranges as the one fault.
             question(j)["text"] = std::string(5000, 'x');
             // Leaves a gap of one character between ranges: 0-1, 2-3, 4-5. Touching ranges would
             // be merged, and the count would then depend on when it is taken.
             for (int i = 0; i < 2001; ++i) question(j)["boldRanges"].push_back({{"start", 2 * i}, {"end", 2 * i + 1}});
         }, bold},
        {"font size 12", [](Json& j) { question(j)["fontSize"] = 12; }, kOk},
        {"font size 64.0", [](Json& j) { question(j)["fontSize"] = 64.0; }, kOk},
        {"font size 64.5", [](Json& j) { question(j)["fontSize"] = 64.5; }, font},
        {"font size as text", [](Json& j) { question(j)["fontSize"] = "16"; }, font},
        {"picture declared as JPEG", [](Json& j) { question(j)["image"] = medium("image/jpeg", samples::png()); },
         QStringLiteral("Podržane su PNG, JPEG i WebP slike.")},
        {"picture without a type", [](Json& j) { question(j)["image"] = medium("image/png", samples::png()); question(j)["image"]["mime"] = nullptr; },
         QStringLiteral("Podržane su PNG, JPEG i WebP slike.")},
        {"picture that is a clip", [](Json& j) { question(j)["image"] = medium("audio/wav", samples::wav()); },
         QStringLiteral("Podržane su PNG, JPEG i WebP slike.")},
        {"picture not an object", [](Json& j) { question(j)["image"] = "iVBO"; }, kDamaged},
        {"clip declared as MP3", [](Json& j) { j["version"] = 2; question(j)["audio"] = medium("audio/mpeg", samples::wav()); },
         QStringLiteral("Neispravan zvučni zapis. Podržani su MP3, WAV i M4A.")},
        {"cover declared as WebP", [](Json& j) { j["version"] = 3; j["thumbnail"] = medium("image/webp", samples::png()); },
         QStringLiteral("Naslovna slika mora biti PNG, JPEG ili WebP slika.")},
        {"question checked before answer", [](Json& j) { question(j)["fontSize"] = 1; j["cards"][0]["answer"]["text"] = 5; }, font},
        {"side rules before validation", [](Json& j) { question(j)["fontSize"] = 1; j["title"] = ""; }, font},
    });
}

TEST(LegacyReading, MediaText) {
    // Covers Base64 that is missing, is not text or is too long to be worth decoding; the next
    // message is for text that fails to decode.
    const QString tooLargeOrBad = QStringLiteral("Medijski zapis je prevelik ili neispravan.");
    const QString base64Error = QStringLiteral("Neispravan Base64 zapis.");
    // Decoding is strict: standard alphabet, full padding and no line breaks. The bad character
    // comes with three good ones, which keeps the length a multiple of 4 and leaves the character
    // as the fault. The URL-safe sample has 20 characters for the same reason, while the unpadded
    // one has 18.
    runLegacyCases({
        {"no Base64 text", [](Json& j) { question(j)["image"] = {{"mime", "image/png"}}; }, tooLargeOrBad},
        {"Base64 as a list", [](Json& j) { question(j)["image"] = {{"mime", "image/png"}, {"base64", {1}}}; }, tooLargeOrBad},
        {"Base64 with a bad character", [](Json& j) { question(j)["image"] = {{"mime", "image/png"}, {"base64", base64(samples::png()) + "*AAA"}}; }, base64Error},
        {"Base64 without padding", [](Json& j) { question(j)["image"] = {{"mime", "image/png"}, {"base64", "iVBORw0KGgphYmNkZQ"}}; }, base64Error},
        {"Base64 with a line break", [](Json& j) { std::string s = base64(samples::png()); s.insert(8, "\n"); question(j)["image"]["mime"] = "image/png"; question(j)["image"]["base64"] = s; }, base64Error},
        {"URL-safe alphabet", [](Json& j) { question(j)["image"] = {{"mime", "image/png"}, {"base64", "iVBORw0KGgphYmNk-_-_"}}; }, base64Error},
    });

    // The length rule: 4 × ⌈5 MiB ÷ 3⌉ characters pass it, and then decode to one byte too many.
    const qsizetype limitText = 4 * ((5 * kMiB + 2) / 3);
    // 5 MiB is 5,242,880 bytes; (5,242,880 + 2) / 3 is 1,747,627 in whole numbers, and four times
    // that is 6,990,508.
    EXPECT_EQ(limitText, 6990508);
    Json json = legacyDeck();
    json["version"] = 3;
    // Back from characters to bytes: 1,747,627 x 3 = 5,242,881, one above 5 MiB. It divides by 3,
    // so the text has no padding and its length is exactly at the limit.
    std::string cover = base64(samples::png(limitText / 4 * 3));
    ASSERT_EQ(cover.size(), static_cast<size_t>(limitText));
    json["thumbnail"] = {{"mime", "image/png"}, {"base64", cover}};
    EXPECT_EQ(decodeError(text(json)), QStringLiteral("Medijski zapis je prevelik."));
    // One character over the length limit. The text is no longer valid Base64 either, but the
    // length is what gets reported, so that check comes before decoding.
    json["thumbnail"]["base64"] = cover + "A";
    EXPECT_EQ(decodeError(text(json)), tooLargeOrBad);
    // Exactly 5 MiB encodes to the same 6,990,508 characters, the last of them padding, and is
    // accepted.
    json["thumbnail"]["base64"] = base64(samples::png(5 * kMiB));
    EXPECT_EQ(decodeError(text(json)), kOk);
}

TEST(LegacyReading, EqualMediaShareOneBuffer) {
    Json json = legacyDeck();
    json["version"] = 3;
    // The same picture is encoded twice in the text, so sharing has to come from equal content.
    // The answer's picture differs and must keep a buffer of its own.
    json["thumbnail"] = medium("image/png", samples::png());
    question(json)["image"] = medium("image/png", samples::png());
    json["cards"][0]["answer"]["image"] = medium("image/png", samples::png(24, 1));
    const SkribDocument d = SkribDocument::decode(text(json));
    EXPECT_TRUE(d.thumbnail.sameBuffer(d.cards[0].question.image));
    EXPECT_FALSE(d.thumbnail.sameBuffer(d.cards[0].answer.image));
}

TEST(JsonTextReading, SyntaxAndEncoding) {
    const QString json = QStringLiteral("Neispravan JSON zapis.");
    const QString utf8 = QStringLiteral("Neispravan UTF-8 zapis.");
    // Three bytes are read as JSON even if they start with PK. "[]" is valid JSON of the wrong
    // shape, hence the damaged message. ED A0 80 is the surrogate U+D800 put into UTF-8, which the
    // encoding does not allow. A brace followed by FF is wrong both as JSON and as UTF-8, and the
    // encoding error wins. 1e400 is beyond the range of a double.
    const struct { const char* what; QByteArray bytes; QString expected; } cases[] = {
        {"empty input", QByteArray(), json},
        {"truncated", text(legacyDeck()).chopped(1), json},
        {"trailing garbage", text(legacyDeck()) + "x", json},
        {"a list", QByteArray("[]"), kDamaged},
        {"three bytes starting PK", QByteArray("PK{"), json},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF") + text(legacyDeck()), json},
        {"malformed UTF-8 in a string", text(legacyDeck()).replace("Naslov", "Nas\xC3"), utf8},
        {"encoded surrogate in a string", text(legacyDeck()).replace("Naslov", "Nas\xED\xA0\x80"), utf8},
        {"malformed UTF-8 outside strings", QByteArray("{\xFF}"), utf8},
        {"number out of range", text(legacyDeck()).replace("\"version\":1", "\"version\":1e400"), json},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeError(c.bytes), c.expected) << c.what;
}

TEST(JsonTextReading, EscapedUnpairedSurrogatesReadAsReplacementCharacters) {
    // The text is edited after the dump, so the escapes reach the reader exactly as spelled here.
    QByteArray bytes = text(legacyDeck());
    // A lone high, a lone low, a high before a non-surrogate escape, an escaped backslash
    // before "ud800", a high before a pair, and a proper pair.
    bytes.replace("\"Pitanje\"", R"("a\ud800b\uDC00c\ud83d\u0041\\ud800\uD800\uD83D\uDE00")");
    // Each unpaired surrogate becomes one U+FFFD, which is also one UTF-16 unit, so positions do
    // not move. The range 1-5 covers the first two replacements and the letters b and c.
    bytes.replace("\"c1\",\"question\":{", R"("c1","question":{"boldRanges":[{"start":1,"end":5}],)");
    const SkribDocument d = SkribDocument::decode(bytes);
    // The escaped backslash stays a backslash followed by the plain letters ud800. A reader that
    // merely searched for a backslash and u, without following escapes from left to right, would
    // damage it.
    const QString expected = QStringLiteral("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD) + "c" + QChar(0xFFFD) + "A\\ud800" + QChar(0xFFFD) +
                             QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(d.cards[0].question.text, expected);
    EXPECT_EQ(d.cards[0].question.boldRanges, (BoldRanges{{1, 5}}));
}

// ---- version-4 archives built entry by entry

struct ArchiveParts {
    // Kept as JSON until the archive is built, so a case can edit it. A null makes the rules test
    // below leave the manifest entry out.
    Json manifest;
    // Names are given apart from contents, so a case can make the two disagree.
    QList<std::pair<QByteArray, QByteArray>> media;  // name, content
};

// "media/" and the SHA-256 in lowercase hex, 70 characters in all. The reader does not accept the
// digits in capitals.
QByteArray mediaName(const QByteArray& bytes) { return "media/" + sha256(bytes).toHex(); }

// A valid version-4 deck with one picture.
ArchiveParts archiveParts() {
    // Takes the text members from the legacy deck. In version 4 a medium names its entry in "file"
    // instead of carrying Base64.
    ArchiveParts parts;
    parts.manifest = legacyDeck();
    parts.manifest["version"] = 4;
    question(parts.manifest)["image"] = {{"mime", "image/png"}, {"file", mediaName(samples::png()).toStdString()}};
    parts.media.append({mediaName(samples::png()), samples::png()});
    return parts;
}

// Puts the manifest first and deflates it; media follow in list order with the builder's default
// method.
QByteArray build(const ArchiveParts& parts) {
    ZipBuilder zip;
    zip.add("manifest.json", text(parts.manifest), 8);
    for (const auto& [name, content] : parts.media) zip.add(name, content);
    return zip.build();
}

struct ArchiveCase {
    const char* what;
    std::function<void(ArchiveParts&)> change;
    QString expected;
};

TEST(ArchiveReading, ManifestAndMediaRules) {
    // Given for an entry that does not belong in the archive, and for an archive without a
    // manifest.
    const QString content = QStringLiteral("Neispravan sadržaj skupa kartica.");
    // One message for an absent reference, a reference to no media entry and an entry too large
    // for its use.
    const QString missing = QStringLiteral("Nedostaje medijski zapis ili je prevelik.");
    // The changed picture keeps its name, and the error is the medium's and not the ZIP's, so it
    // comes from comparing the content with the hash in the name. Inline Base64 is refused even
    // beside a valid file reference. A medium that nothing refers to is refused too, so writing an
    // archive means leaving out unused media.
    const std::vector<ArchiveCase> cases = {
        {"the sample archive", [](ArchiveParts&) {}, kOk},
        {"an unreferenced medium", [](ArchiveParts& p) { p.media.append({mediaName(samples::jpeg()), samples::jpeg()}); },
         QStringLiteral("Skup sadrži neprijavljene medijske zapise.")},
        {"a text file beside the manifest", [](ArchiveParts& p) { p.media.append(std::pair<QByteArray, QByteArray>("notes.txt", "hello")); }, content},
        {"a media name in capitals", [](ArchiveParts& p) {
             // toUpper changes the folder as well, so that part is put back and the hex digits
             // alone are in capitals.
             const QByteArray upper = mediaName(samples::png()).toUpper().replace("MEDIA/", "media/");
             p.media[0].first = upper;
             // The manifest uses the same spelling, so the reference matches its entry and the
             // form of the name is the fault.
             question(p.manifest)["image"]["file"] = upper.toStdString();
         }, content},
        {"a media name one digit short", [](ArchiveParts& p) { p.media[0].first.chop(1); }, content},
        {"a folder entry", [](ArchiveParts& p) { p.media.append(std::pair<QByteArray, QByteArray>("media/", "")); }, content},
        {"no manifest", [](ArchiveParts& p) { p.manifest = nullptr; }, content},
        {"changed media content", [](ArchiveParts& p) { p.media[0].second[20] = 'Z'; }, QStringLiteral("Medijski zapis je oštećen.")},
        {"inline Base64 in an archive", [](ArchiveParts& p) { question(p.manifest)["image"]["base64"] = base64(samples::png()); },
         QStringLiteral("Neispravan medijski zapis.")},
        {"a reference to no entry", [](ArchiveParts& p) { question(p.manifest)["image"]["file"] = mediaName(samples::jpeg()).toStdString(); }, missing},
        {"a reference that is no media name", [](ArchiveParts& p) { question(p.manifest)["image"]["file"] = "manifest.json"; }, missing},
        {"no reference", [](ArchiveParts& p) { question(p.manifest)["image"].erase("file"); }, missing},
        {"a picture entry above 5 MiB", [](ArchiveParts& p) {
             // Name and reference both fit the content, which leaves the one byte over 5 MiB as
             // the fault.
             const QByteArray big = samples::png(5 * kMiB + 1);
             p.media[0] = {mediaName(big), big};
             question(p.manifest)["image"]["file"] = mediaName(big).toStdString();
         }, missing},
        {"the same clip entry as a picture", [](ArchiveParts& p) {
             // A single entry referenced as a clip and as a picture. At 6 MiB it is over the
             // picture limit, and the picture reference is refused for that and not for its type.
             const QByteArray clip = samples::mp3(6 * kMiB);
             p.media[0] = {mediaName(clip), clip};
             p.manifest["cards"][0]["answer"]["audio"] = {{"mime", "audio/mpeg"}, {"file", mediaName(clip).toStdString()}};
             question(p.manifest)["image"]["file"] = mediaName(clip).toStdString();
         }, missing},
        {"manifest says version 3", [](ArchiveParts& p) { p.manifest["version"] = 3; }, QStringLiteral("Nepodržana verzija sažetog skupa kartica.")},
        {"manifest of another format", [](ArchiveParts& p) { p.manifest["format"] = "x"; }, QStringLiteral("Nepodržana verzija sažetog skupa kartica.")},
        {"manifest not an object", [](ArchiveParts& p) { p.manifest = Json::array(); }, kDamaged},
        {"type written empty", [](ArchiveParts& p) { question(p.manifest)["image"]["mime"] = ""; }, QStringLiteral("Podržane su PNG, JPEG i WebP slike.")},
        {"a cover in version 4", [](ArchiveParts& p) { p.manifest["thumbnail"] = question(p.manifest)["image"]; }, kOk},
    };
    for (const ArchiveCase& c : cases) {
        ArchiveParts parts = archiveParts();
        c.change(parts);
        ZipBuilder zip;
        // Built here and not through build, which adds a manifest in any case.
        if (!parts.manifest.is_null()) zip.add("manifest.json", text(parts.manifest), 8);
        for (const auto& [name, bytes] : parts.media) zip.add(name, bytes);
        EXPECT_EQ(decodeError(zip.build()), c.expected) << c.what;
    }
}

TEST(ArchiveReading, OneReferencedEntryIsExpandedOnce) {
    ArchiveParts parts = archiveParts();
    // Question, answer and cover all name the same entry, and all must end up with the same
    // buffer.
    parts.manifest["cards"][0]["answer"]["image"] = question(parts.manifest)["image"];
    parts.manifest["thumbnail"] = question(parts.manifest)["image"];
    const SkribDocument d = SkribDocument::decode(build(parts));
    EXPECT_TRUE(d.thumbnail.sameBuffer(d.cards[0].question.image));
    EXPECT_TRUE(d.thumbnail.sameBuffer(d.cards[0].answer.image));
}

TEST(ArchiveReading, StructureAndManifestText) {
    ArchiveParts parts = archiveParts();
    ZipBuilder badUtf8;
    // The bad byte is in the manifest's text while the ZIP around it is well formed, so the error
    // about the text has to come through.
    badUtf8.add("manifest.json", QByteArray("{\"format\":\"sk\xFF\"}"), 8);
    ZipBuilder badJson;
    badJson.add("manifest.json", QByteArray("{\"format\":"), 0);
    ZipBuilder badCrc;
    // Overwrites the checksum after the entry is added, so it no longer matches the content and
    // the damage is reported as the ZIP's.
    badCrc.add("manifest.json", text(parts.manifest), 8).crc = 1;
    // Four bytes starting with PK are enough to be taken as an archive. So is PK followed by JSON:
    // the reader does not fall back to the text form, and the error is about the ZIP.
    const struct { const char* what; QByteArray bytes; QString expected; } cases[] = {
        {"four bytes starting PK", QByteArray("PK\x03\x04"), QStringLiteral("Arhiva nije valjana ili prelazi dopuštenu veličinu.")},
        {"PK and then JSON", QByteArray("PK") + text(legacyDeck()), QStringLiteral("Nepodržana ZIP struktura.")},
        {"manifest not UTF-8", badUtf8.build(), QStringLiteral("Neispravan UTF-8 zapis.")},
        {"manifest not JSON", badJson.build(), QStringLiteral("Neispravan JSON zapis.")},
        {"manifest damaged", badCrc.build(), QStringLiteral("Oštećen ZIP zapis.")},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeError(c.bytes), c.expected) << c.what;
}

TEST(ArchiveReading, TooManyEntries) {
    ZipBuilder zip;
    zip.add("manifest.json", text(archiveParts().manifest), 8);
    // Gives 8,003 entries with the manifest, one more than the fullest deck could need: 2,000
    // cards x 2 sides x 2 media, a cover and the manifest make 8,002. Hashing the counter gives
    // distinct, well-formed names, and the count is reported although the empty contents do not
    // match them.
    for (int i = 0; i < 8002; ++i) zip.add("media/" + sha256(QByteArray::number(i)).toHex(), QByteArray());
    EXPECT_EQ(decodeError(zip.build()), QStringLiteral("ZIP arhiva je prevelika ili neispravna."));
}

// ---- expanded size

TEST(ExpandedSize, SumsDeclaredSizesOfArchivesOnly) {
    const QByteArray legacy = text(legacyDeck());
    // Plain JSON has nothing to expand, so the result is the file's own length.
    EXPECT_EQ(expandedSkribFileSize(legacy), legacy.size());
    // Three bytes are too few to be taken as an archive, even with the PK start, so their length
    // is returned.
    EXPECT_EQ(expandedSkribFileSize(QByteArray("PK\x03")), 3);
    const ArchiveParts parts = archiveParts();
    const QByteArray archive = build(parts);
    // Sizes before compression are summed: the deflated manifest counts with the full length of
    // its text, and ZIP headers do not count.
    EXPECT_EQ(expandedSkribFileSize(archive), text(parts.manifest).size() + samples::png().size());
    // With a fourth byte the input is taken as an archive, and a broken one throws instead of
    // giving a size.
    EXPECT_THROW(expandedSkribFileSize(QByteArray("PK\x03\x04")), FormatError);
}

}  // namespace
