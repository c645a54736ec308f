/*
 * Checks a draft of AI-made cards from its file form to the finished card. Projects are built in
 * memory, encoded to JSON and decoded again, with validation on both ways, and each broken rule
 * has to give its own sentence. Further tests settle which picture a draft uses, which source page
 * it belongs to and what becomes of it as a card. The clock stands still in all of them, so times
 * in the output can be compared literally.
 */
#include "domain/ai_cards_project.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const UtcTime kT0 = UtcTime::fromMillis(1740816900000);  // 2025-03-01T08:15:00Z

// The eight-byte PNG signature and eight filler bytes, enough to be recognised by type though no
// decoder could open it. A different fill gives a second picture that can be told from the first.
QByteArray png(char fill = 'p') {
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b.append(8, fill);
    return b;
}
// A JPEG start of image and the beginning of a segment marker, then filler. It is 16 bytes long
// like the PNG, so the two differ by their bytes and not by length.
QByteArray jpeg() {
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    b.append(12, 'j');
    return b;
}

// The order is that of the parsed object. The tests compare it as a list, so they also fail when
// keys are written in another order.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) keys << QString::fromStdString(item.key());
    return keys;
}

// A page with every kind of picture. Counted the way a draft's imageChoice does, 0 is the page's
// own PNG, 1 the JPEG and 2 the PNG filled with q.
AiSourcePage pictured() {
    return AiSourcePage{.id = "page-1", .label = "Stranica 1", .text = "Mitohondrij je...", .image = SharedBytes(png()),
                        .imageMime = "image/png", .imageCandidates = {SharedBytes(jpeg()), SharedBytes(png('q'))}};
}

class AiCardsProjectTest : public ::testing::Test {
protected:
    // Set up before each test body, so a project made there gets kT0 as its default updatedAt.
    ClockOverride clock{[] { return kT0; }};
};

TEST_F(AiCardsProjectTest, NewProjectHasTheDefaultsAndItsFileForm) {
    const AiCardsProject p;
    EXPECT_FALSE(p.usesGemini());
    // The two optional fields differ when unset: categoryId is written as null, while
    // targetCardCount is left out.
    EXPECT_EQ(p.encode(), QByteArray(R"({"format":"skribbet-ai-draft","version":1,"title":"Novi skup iz knjige",)"
                                     R"("categoryId":null,"generationMode":"connected","coverage":"standard",)"
                                     R"("updatedAt":"2025-03-01T08:15:00.000Z","sources":[],"drafts":[]})"));
    EXPECT_TRUE(AiCardsProject{.generationMode = "gemini_manual"}.usesGemini());
}

TEST_F(AiCardsProjectTest, FullProjectRoundTripsWithKeysInOrder) {
    AiCardsProject p{.title = "Biologija", .categoryId = "cat-1", .targetCardCount = 20, .generationMode = "manual",
                     .coverage = "detailed", .sources = {pictured(), AiSourcePage{.id = "page-2", .label = "Tekst"}}};
    // 250 microseconds beyond a whole millisecond make the time need six decimals, .000250Z. The
    // default project above, on a whole millisecond, is written with three, so no precision is
    // lost.
    p.updatedAt = UtcTime::fromMicros(kT0.micros() + 250);
    p.drafts = {AiCardDraft{.id = "d1", .question = "Q", .answer = "A", .sourceLabel = "Stranica 1",
                            .image = SharedBytes(jpeg()), .mime = "image/jpeg", .approved = false,
                            .sourceId = "page-1", .imageChoice = 2, .evidence = "navod", .importance = "core"},
                AiCardDraft{.id = "d2", .question = "", .answer = "", .sourceLabel = "Tekst"}};

    const QByteArray text = p.encode();
    const Json json = parseJsonText(text);
    // Key order is part of the file form. targetCardCount is set this time and appears between
    // coverage and updatedAt.
    EXPECT_EQ(keysOf(json), QStringList({"format", "version", "title", "categoryId", "generationMode", "coverage",
                                         "targetCardCount", "updatedAt", "sources", "drafts"}));
    EXPECT_EQ(json["updatedAt"], "2025-03-01T08:15:00.000250Z");
    EXPECT_EQ(keysOf(json["sources"][0]), QStringList({"id", "label", "text", "image", "imageCandidates"}));
    // The second page has no pictures, so both picture keys are left out instead of being written
    // as null or an empty list. The first page's type has no key of its own either; it goes inside
    // the image object, as the next check shows for a candidate.
    EXPECT_EQ(keysOf(json["sources"][1]), QStringList({"id", "label", "text"}));
    EXPECT_EQ(json["sources"][0]["imageCandidates"][0].dump(),
              R"({"mime":"image/jpeg","base64":")" + jpeg().toBase64().toStdString() + R"("})");
    EXPECT_EQ(keysOf(json["drafts"][0]), QStringList({"id", "question", "answer", "sourceLabel", "approved", "sourceId",
                                                      "imageChoice", "evidence", "importance", "image"}));
    // The second draft sets only its texts and label. approved and imageChoice are written even
    // with their default values, while sourceId, evidence, importance and image are left out.
    EXPECT_EQ(keysOf(json["drafts"][1]), QStringList({"id", "question", "answer", "sourceLabel", "approved",
                                                      "imageChoice"}));
    // Compares the whole project, so a field that was written but not read back, or the other way
    // round, fails here.
    EXPECT_EQ(AiCardsProject::decode(text), p);
}

TEST_F(AiCardsProjectTest, ReadingFillsDefaultsAndMapsTheOldMode) {
    // As little as a file may hold: coverage is missing, the target is null, and the draft has
    // only its id, texts and label. 10:15 at +02:00 is 08:15 UTC, which is kT0.
    const QByteArray text = R"({"format":"skribbet-ai-draft","version":1,"title":"T","categoryId":null,)"
                            R"("generationMode":"local","targetCardCount":null,"updatedAt":"2025-03-01T10:15:00+02:00",)"
                            R"("sources":[],"drafts":[{"id":"d","question":"q","answer":"a","sourceLabel":"s"}]})";
    const AiCardsProject p = AiCardsProject::decode(text);
    EXPECT_EQ(p.generationMode, "connected");
    EXPECT_EQ(p.coverage, "standard");
    EXPECT_EQ(p.targetCardCount, std::nullopt);
    EXPECT_EQ(p.updatedAt, kT0);
    ASSERT_EQ(p.drafts.size(), 1);
    // A draft that doesn't say counts as approved and has no picture chosen, which is -1. 0 would
    // mean the page's own picture.
    EXPECT_TRUE(p.drafts[0].approved);
    EXPECT_EQ(p.drafts[0].imageChoice, -1);
    // The old name is mapped on reading, so saving again writes the new one and the file moves
    // over by itself.
    EXPECT_EQ(parseJsonText(p.encode())["generationMode"], "connected");
}

TEST_F(AiCardsProjectTest, ValidationRulesInOrder) {
    // A page with nothing but a label is valid, so a failure can come only from the number of
    // pages. The same holds for the one field each withPage or withDraft case sets.
    const auto withSources = [](int n) {
        AiCardsProject p;
        for (int i = 0; i < n; ++i) p.sources.append(AiSourcePage{.label = "L"});
        return p;
    };
    const auto withPage = [](AiSourcePage page) { return AiCardsProject{.sources = {std::move(page)}}; };
    const auto withDraft = [](AiCardDraft draft) { return AiCardsProject{.drafts = {std::move(draft)}}; };
    AiCardsProject tooManyDrafts;
    // One more draft than allowed; the drafts themselves hold only defaults.
    tooManyDrafts.drafts.resize(2001);
    // Breaks two rules at once. The sentence that comes out shows that the title is checked before
    // the number of sources.
    AiCardsProject blankAndTooMany = withSources(81);
    blankAndTooMany.title = "  ";
    // One candidate too many. Each is a proper PNG, so only their number can be refused.
    const AiSourcePage fourCandidates{.label = "L", .imageCandidates = QList<SharedBytes>(4, SharedBytes(png()))};

    struct Case { const char* name; AiCardsProject project; QString message; };
    // Limits are tried on both sides where possible: a title of 200 passes and 201 doesn't, a
    // target of 5 or 80 passes and 4 or 81 doesn't. A title of blanks counts as empty. The mode
    // local is refused here although a file may contain it, because only decoding maps it to
    // connected. A page may have an empty text but not an empty label.
    const Case cases[] = {
        {"title of 200", {.title = QString(200, u't')}, "(no error)"},
        {"title of 201", {.title = QString(201, u't')}, "Upiši naslov skupa."},
        {"title of spaces", {.title = " \n "}, "Upiši naslov skupa."},
        {"unknown mode", {.generationMode = "local"}, "Neispravne postavke nacrta izrade kartica."},
        {"unknown coverage", {.coverage = "full"}, "Neispravne postavke nacrta izrade kartica."},
        {"target 4", {.targetCardCount = 4}, "Odaberi između 5 i 80 kartica."},
        {"target 81", {.targetCardCount = 81}, "Odaberi između 5 i 80 kartica."},
        {"target 5", {.targetCardCount = 5}, "(no error)"},
        {"target 80", {.targetCardCount = 80}, "(no error)"},
        {"80 sources", withSources(80), "(no error)"},
        {"81 sources", withSources(81), "Nacrt sadrži previše sadržaja."},
        {"2001 drafts", tooManyDrafts, "Nacrt sadrži previše sadržaja."},
        {"blank title before too many sources", blankAndTooMany, "Upiši naslov skupa."},
        {"source id", withPage({.id = "a b", .label = "L"}), "Neispravan identifikator."},
        {"empty label", withPage({.label = ""}), "Neispravna izvorna stranica."},
        {"label of 201", withPage({.label = QString(201, u'l')}), "Neispravna izvorna stranica."},
        {"text of 100001", withPage({.label = "L", .text = QString(100001, u'x')}), "Neispravna izvorna stranica."},
        {"empty text", withPage({.label = "L", .text = ""}), "(no error)"},
        {"picture without type", withPage({.label = "L", .image = SharedBytes(png())}),
         "Neispravna slika izvorne stranice."},
        {"picture of another type", withPage({.label = "L", .image = SharedBytes(png()), .imageMime = "image/jpeg"}),
         "Neispravna slika izvorne stranice."},
        {"four candidates", withPage(fourCandidates), "Neispravan prijedlog slike."},
        {"candidate not a picture", withPage({.label = "L", .imageCandidates = {SharedBytes(QByteArray(20, 'x'))}}),
         "Neispravan prijedlog slike."},
        {"draft id", withDraft({.id = ""}), "Neispravan identifikator."},
        {"evidence of 1001", withDraft({.evidence = QString(1001, u'e')}), "Neispravan izvor ili važnost nacrta."},
        {"evidence of 1000", withDraft({.evidence = QString(1000, u'e')}), "(no error)"},
        {"unknown importance", withDraft({.importance = "minor"}), "Neispravan izvor ili važnost nacrta."},
        {"question of 20001", withDraft({.question = QString(20001, u'q')}), "Tekst nacrta je predugačak."},
        {"answer of 20001", withDraft({.answer = QString(20001, u'a')}), "Tekst nacrta je predugačak."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { c.project.validate(); }), c.message) << c.name;
        if (c.message != "(no error)") {
            // Encoding validates first, so a project that breaks a rule is never written out; it
            // fails with the same sentence.
            EXPECT_EQ(errorOf([&] { c.project.encode(); }), c.message) << c.name;
        }
    }
}

TEST_F(AiCardsProjectTest, DecodeKeepsThisFormatsSentencesAndCallsTheRestDamaged) {
    // Puts a file together from raw JSON pieces, so a case can spoil one of them and keep the rest
    // valid. Nothing is quoted on the way: a string such as the time must bring its own quotes,
    // and head is a run of members without braces.
    const auto file = [](const std::string& sources, const std::string& drafts = "[]",
                         const std::string& head = R"("format":"skribbet-ai-draft","version":1,"title":"T")",
                         const std::string& updatedAt = R"("2025-03-01T08:15:00Z")") {
        return QByteArray::fromStdString("{" + head + R"(,"updatedAt":)" + updatedAt + R"(,"sources":)" + sources +
                                         R"(,"drafts":)" + drafts + "}");
    };
    // The type is only claimed: it is written next to the bytes without being compared, which is
    // how the cases get a PNG labelled as JPEG.
    const auto image = [](const std::string& mime, const QByteArray& bytes) {
        return R"({"mime":")" + mime + R"(","base64":")" + bytes.toBase64().toStdString() + R"("})";
    };
    // Left without its closing brace, so a case can add one more member and then close it.
    const std::string draft = R"({"id":"d","question":"q","answer":"a","sourceLabel":"s")";
    const QString damaged = "Nacrt izrade kartica je oštećen.";
    const QString unsupported = "Nepodržan nacrt izrade kartica.";
    struct Case { const char* name; QByteArray text; QString message; };
    // The sentences fall into three groups. A wrong format or version is unsupported, even a
    // version given as text. Wrong structure or a wrong type of value is damaged; that includes
    // 5.0 as a count, because a float isn't taken for a whole number. Content that can be read but
    // breaks a rule keeps that rule's own sentence. A draft without an id belongs to the last
    // group, while a page without a label is damaged.
    const Case cases[] = {
        {"valid", file("[]"), "(no error)"},
        {"other format", file("[]", "[]", R"("format":"skribbet-library","version":1,"title":"T")"), unsupported},
        {"version 2", file("[]", "[]", R"("format":"skribbet-ai-draft","version":2,"title":"T")"), unsupported},
        {"version as text", file("[]", "[]", R"("format":"skribbet-ai-draft","version":"1","title":"T")"), unsupported},
        {"not JSON", "{\"format\":", damaged},
        {"top level a list", "[]", damaged},
        {"title missing", file("[]", "[]", R"("format":"skribbet-ai-draft","version":1)"), damaged},
        {"title a number", file("[]", "[]", R"("format":"skribbet-ai-draft","version":1,"title":5)"), damaged},
        {"count a float",
         file("[]", "[]", R"("format":"skribbet-ai-draft","version":1,"title":"T","targetCardCount":5.0)"), damaged},
        {"date not a time", file("[]", "[]", R"("format":"skribbet-ai-draft","version":1,"title":"T")", R"("sutra")"),
         damaged},
        {"sources not a list", file("{}"), damaged},
        {"source not an object", file("[1]"), damaged},
        {"source label missing", file(R"([{"id":"p","text":""}])"), damaged},
        {"source id", file(R"([{"id":"p/1","label":"L","text":""}])"), "Neispravan identifikator."},
        {"page PNG that is JPEG", file(R"([{"id":"p","label":"L","text":"","image":)" + image("image/png", jpeg()) + "}]"),
         "Neispravna slika izvorne stranice."},
        {"page picture not Base64",
         file(R"([{"id":"p","label":"L","text":"","image":{"mime":"image/png","base64":"%%%%"}}])"), damaged},
        {"candidate of another type",
         file(R"([{"id":"p","label":"L","text":"","imageCandidates":[)" + image("image/jpeg", png()) + "]}]"),
         "Neispravan prijedlog slike."},
        {"draft picture of another type", file("[]", "[" + draft + R"(,"image":)" + image("image/webp", png()) + "}]"),
         "Neispravna slika nacrta."},
        {"draft approved as text", file("[]", "[" + draft + R"(,"approved":"yes"}])"), damaged},
        {"draft id missing", file("[]", R"([{"question":"q","answer":"a","sourceLabel":"s"}])"),
         "Neispravan identifikator."},
        {"validation", file("[]", "[]", R"("format":"skribbet-ai-draft","version":1,"title":" ")"),
         "Upiši naslov skupa."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { AiCardsProject::decode(c.text); }), c.message) << c.name;
}

TEST_F(AiCardsProjectTest, DraftPictureFollowsOneRule) {
    const AiSourcePage page = pictured();
    // Has one candidate and no picture of its own, so on this page choice 1 is the only one that
    // could find anything.
    const AiSourcePage bare{.id = "page-3", .label = "Bez slike", .imageCandidates = {SharedBytes(png())}};
    struct Case { const char* name; AiCardDraft draft; const AiSourcePage* page; QByteArray bytes; QString mime; };
    // A draft's own picture comes first, whatever the choice says and even without a page.
    // Otherwise the choice decides: 0 takes the page's picture and n takes candidate n - 1, so 2
    // gives the PNG filled with q. A choice that points at nothing gives no picture and is not an
    // error.
    const Case cases[] = {
        {"own picture wins", {.image = SharedBytes(jpeg()), .mime = "image/jpeg", .imageChoice = 1}, &page, jpeg(),
         "image/jpeg"},
        {"own picture without a page", {.image = SharedBytes(jpeg()), .mime = "image/jpeg"}, nullptr, jpeg(),
         "image/jpeg"},
        {"page picture", {.imageChoice = 0}, &page, png(), "image/png"},
        {"first candidate", {.imageChoice = 1}, &page, jpeg(), "image/jpeg"},
        {"second candidate", {.imageChoice = 2}, &page, png('q'), "image/png"},
        {"no choice", {.imageChoice = -1}, &page, {}, {}},
        {"candidate beyond the list", {.imageChoice = 2}, &bare, {}, {}},
        {"page without a picture", {.imageChoice = 0}, &bare, {}, {}},
        {"no page", {.imageChoice = 1}, nullptr, {}, {}},
        {"any other number", {.imageChoice = 7}, &page, {}, {}},
    };
    for (const Case& c : cases) {
        const auto picture = c.draft.resolvedImage(c.page);
        // Empty expected bytes stand for no picture at all, so the optional has to be empty too,
        // not filled with an empty picture.
        EXPECT_EQ(picture.has_value(), !c.bytes.isEmpty()) << c.name;
        if (picture) {
            EXPECT_EQ(picture->bytes.bytes(), c.bytes) << c.name;
        }
        // The type is asked for separately and has to agree with the picture. When there is none
        // it is absent, which value_or turns into the empty string of the case.
        EXPECT_EQ(c.draft.resolvedImageMime(c.page).value_or(QString()), c.mime) << c.name;
    }
}

TEST_F(AiCardsProjectTest, SourcePageByIdThenByLabel) {
    // Two pages share a label on purpose, so a search by label alone can't tell a from b.
    const AiCardsProject p{.sources = {AiSourcePage{.id = "a", .label = "Isto"}, AiSourcePage{.id = "b", .label = "Isto"},
                                       AiSourcePage{.id = "c", .label = "Drugo"}}};
    // The id and the label point to different pages here, b and c, and the id wins.
    EXPECT_EQ(p.sourcePageOf({.sourceLabel = "Drugo", .sourceId = "b"})->id, "b");
    // An id that no page has is not the end of the search: the label is tried next, and of the two
    // pages with it the first is taken.
    EXPECT_EQ(p.sourcePageOf({.sourceLabel = "Isto", .sourceId = "gone"})->id, "a");
    EXPECT_EQ(p.sourcePageOf({.sourceLabel = "Drugo"})->id, "c");
    // Without a match by id or label the result is null, so callers have to check it;
    // resolvedImage accepts a null page.
    EXPECT_EQ(p.sourcePageOf({.sourceLabel = "Nema"}), nullptr);
}

TEST_F(AiCardsProjectTest, ToCardTrimsTextsAndCarriesThePicture) {
    const AiSourcePage page = pictured();
    // Blanks, line breaks and tabs surround the texts while single spaces stand inside, so
    // trimming must touch only the ends. Choice 1 is the page's first candidate, the JPEG.
    const AiCardDraft draft{.id = "d1", .question = " \n Što je mitohondrij?\t", .answer = "\nOrganel.  ",
                            .imageChoice = 1};
    const SkribCard card = draft.toCard(&page);
    const SkribCard again = draft.toCard(&page);
    // Each call makes a card with a new id, different from the draft's too, so turning one draft
    // into cards twice never gives two cards with the same id.
    EXPECT_NE(card.id, again.id);
    EXPECT_NE(card.id, "d1");
    EXPECT_EQ(card.question.text, "Što je mitohondrij?");
    EXPECT_EQ(card.question.image.bytes(), jpeg());
    EXPECT_EQ(card.question.mime, "image/jpeg");
    EXPECT_EQ(card.answer.text, "Organel.");
    // The picture goes to the question side alone. The answer has neither picture nor type, and
    // its type is absent rather than an empty string.
    EXPECT_TRUE(card.answer.image.isNull());
    EXPECT_EQ(card.answer.mime, std::nullopt);
    EXPECT_TRUE(card.question.audio.isNull());
    EXPECT_EQ(card.question.fontSize, std::nullopt);
}

}  // namespace
