/*
 * Pins down which decks the validator accepts, which message it gives for the others, and what the
 * two ways of copying a deck keep or change. The validation tests start from a sample deck, alter
 * it and compare the resulting message, where no message means the deck passed. Limits are tried
 * on both sides of their edge, and decks with two faults fix the order in which the rules run. The
 * copy tests then rely on the same rules, since a copy is refused with the same error when the
 * deck breaks one of them.
 */
#include "domain/format_error.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using samples::deck;

// Turns the outcome of validate() into a value that can be compared: nullopt when it returns, the
// message when it throws FormatError. Another exception type is not caught here, so it fails the
// test instead of passing for a validation message.
std::optional<QString> validationError(const SkribDocument& d, bool requireContent = true) {
    try {
        d.validate(requireContent);
        return std::nullopt;
    } catch (const FormatError& e) {
        return e.message();
    }
}

// The messages are compared whole, so a changed letter in the validator's wording fails these
// tests. The same text serves for a bad deck id and a bad card id.
const QString kId = QStringLiteral("Neispravan identifikator.");
const QString kTitle = QStringLiteral("Upiši naslov (najviše 200 znakova).");
const QString kCount = QStringLiteral("Skup mora sadržavati 1–2000 kartica.");
const QString kMeta = QStringLiteral("Metapodaci su predugački.");
const QString kCover = QStringLiteral("Neispravna naslovna slika.");
const QString kDuplicate = QStringLiteral("Ponovljeni identifikator kartice.");
const QString kBold = QStringLiteral("Neispravno podebljavanje teksta.");
const QString kManyBold = QStringLiteral("Previše raspona podebljanog teksta.");
const QString kFont = QStringLiteral("Veličina slova mora biti između 12 i 64.");
const QString kText = QStringLiteral("Tekst je predugačak.");
const QString kContent = QStringLiteral("Svako pitanje i odgovor treba tekst, sliku ili zvučni zapis.");
const QString kImage = QStringLiteral("Neispravna slika.");
const QString kAudio = QStringLiteral("Neispravan zvučni zapis ili datoteka veća od 10 MB.");

// Both sizes are inclusive limits: a picture of exactly 5,242,880 bytes passes and one byte more
// is refused, and likewise for a clip at 10,485,760 bytes.
constexpr qsizetype kFiveMiB = 5 * 1024 * 1024;
constexpr qsizetype kTenMiB = 10 * 1024 * 1024;

// One row of a table: the label printed on failure, the edit made to a sample deck, and the
// message expected, with nullopt for a deck that must still pass.
struct Case {
    const char* what;
    std::function<void(SkribDocument&)> change;
    std::optional<QString> expected;
};

// Builds a new sample deck for each row, so an edit can't leak into the next one and rows may
// stand in any order. EXPECT_EQ lets the remaining rows run after a failure.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SkribDocument d = deck();
        c.change(d);
        EXPECT_EQ(validationError(d), c.expected) << c.what;
    }
}

// A full deck, its ids alike but for their ends: unique ones pass, and a repeat is found wherever
// its first use stands, among ids that share their hash table's neighbourhoods.
TEST(DeckValidation, RepeatedIdAmongAFullDeck) {
    SkribDocument full = deck();
    const SkribCard model = full.cards[0];
    full.cards.clear();
    // 2000 is the largest count accepted. The shared prefix has 37 characters, so even with a
    // four-digit number an id stays at 41, well under the limit of 80, and length can't be what
    // fails.
    for (int i = 0; i < 2000; ++i) {
        SkribCard c = model;
        c.id = QStringLiteral("kartica-s-dugim-zajednickim-pocetkom-%1").arg(i);
        full.cards.append(c);
    }
    // The control for the loop below: the deck passes before an id is repeated, so the later
    // message can come only from the repeat.
    EXPECT_EQ(validationError(full), std::nullopt);
    // The pairs put the repeat at the far ends, side by side at the end and at the start, and in
    // between. In {1000, 17} the overwritten card stands before the one it was copied from, so a
    // scan in card order meets the repeat at 1000.
    const std::pair<int, int> repeats[] = {{0, 1999}, {1998, 1999}, {0, 1}, {1000, 17}, {512, 1536}};
    for (const auto& [original, copy] : repeats) {
        // Starts again from the full deck, so that a single id is repeated at a time.
        SkribDocument d = full;
        d.cards[copy].id = d.cards[original].id;
        EXPECT_EQ(validationError(d), kDuplicate) << original << " " << copy;
    }
}

TEST(DeckValidation, DeckFields) {
    // Length is measured before trimming: 199 letters and two spaces make 201 and are refused.
    // Blankness is wider than trimmed() would see, as U+FEFF is no space to QChar yet must count
    // as one. A cover's type is checked against its bytes, but a type with no cover is let
    // through.
    runCases({
        {"the sample deck", [](SkribDocument&) {}, std::nullopt},
        {"id with a dot", [](SkribDocument& d) { d.id = QStringLiteral("a.b"); }, kId},
        {"empty id", [](SkribDocument& d) { d.id.clear(); }, kId},
        {"id of 80 characters", [](SkribDocument& d) { d.id = QString(80, u'x'); }, std::nullopt},
        {"id of 81 characters", [](SkribDocument& d) { d.id = QString(81, u'x'); }, kId},
        {"title of 200 characters", [](SkribDocument& d) { d.title = QString(200, u't'); }, std::nullopt},
        {"title of 201 characters", [](SkribDocument& d) { d.title = QString(201, u't'); }, kTitle},
        {"title of 199 characters and two spaces", [](SkribDocument& d) { d.title = QString(199, u't') + "  "; }, kTitle},
        {"title of spaces", [](SkribDocument& d) { d.title = QStringLiteral("   "); }, kTitle},
        {"title of other white space", [](SkribDocument& d) { d.title = QString::fromUtf16(u"\u00A0\uFEFF\u3000"); }, kTitle},
        {"no cards", [](SkribDocument& d) { d.cards.clear(); }, kCount},
        {"2000 cards", [](SkribDocument& d) { d = deck(2000); }, std::nullopt},
        {"2001 cards", [](SkribDocument& d) { d = deck(2001); }, kCount},
        {"description of 10,000", [](SkribDocument& d) { d.description = QString(10000, u'd'); }, std::nullopt},
        {"description of 10,001", [](SkribDocument& d) { d.description = QString(10001, u'd'); }, kMeta},
        {"category of 201", [](SkribDocument& d) { d.category = QString(201, u'c'); }, kMeta},
        {"author of 201", [](SkribDocument& d) { d.author = QString(201, u'a'); }, kMeta},
        {"language of 40", [](SkribDocument& d) { d.language = QString(40, u'l'); }, std::nullopt},
        {"language of 41", [](SkribDocument& d) { d.language = QString(41, u'l'); }, kMeta},
        {"PNG cover", [](SkribDocument& d) { d.thumbnail = SharedBytes(samples::png()); d.thumbnailMime = "image/png"; }, std::nullopt},
        {"cover without a type", [](SkribDocument& d) { d.thumbnail = SharedBytes(samples::png()); }, kCover},
        {"cover declared as JPEG", [](SkribDocument& d) { d.thumbnail = SharedBytes(samples::png()); d.thumbnailMime = "image/jpeg"; }, kCover},
        {"cover that is not a picture", [](SkribDocument& d) { d.thumbnail = SharedBytes(samples::wav()); d.thumbnailMime = "audio/wav"; }, kCover},
        {"type without a cover", [](SkribDocument& d) { d.thumbnailMime = "image/png"; }, std::nullopt},
    });
}

TEST(DeckValidation, CardsAndSides) {
    // Infinity and NaN are listed apart because NaN compares false with everything: a check
    // written as "below 12 or above 64" would let it pass. The declared picture type must match
    // exactly, so capitals are refused as well.
    runCases({
        {"card id with a dot", [](SkribDocument& d) { d.cards[1].id = QStringLiteral("c.2"); }, kId},
        {"card id of 81 characters", [](SkribDocument& d) { d.cards[0].id = QString(81, u'k'); }, kId},
        {"repeated card id", [](SkribDocument& d) { d.cards[1].id = d.cards[0].id; }, kDuplicate},
        {"range past the text", [](SkribDocument& d) { d.cards[0].question.boldRanges = {{0, 99}}; }, kBold},
        {"2001 ranges", [](SkribDocument& d) {
             // The last range is {4000, 4001}, so 5000 characters hold them all. A gap of one
             // character between neighbours keeps them from touching, which leaves their number as
             // the only fault.
             d.cards[0].answer.text = QString(5000, u'x');
             for (int i = 0; i < 2001; ++i) d.cards[0].answer.boldRanges.append({2 * i, 2 * i + 1});
         }, kManyBold},
        {"font size 12", [](SkribDocument& d) { d.cards[0].question.fontSize = 12; }, std::nullopt},
        {"font size 64", [](SkribDocument& d) { d.cards[0].question.fontSize = 64; }, std::nullopt},
        {"font size 11.9", [](SkribDocument& d) { d.cards[0].question.fontSize = 11.9; }, kFont},
        {"font size 64.1", [](SkribDocument& d) { d.cards[0].question.fontSize = 64.1; }, kFont},
        {"font size infinite", [](SkribDocument& d) { d.cards[0].answer.fontSize = std::numeric_limits<double>::infinity(); }, kFont},
        {"font size NaN", [](SkribDocument& d) { d.cards[0].answer.fontSize = std::nan(""); }, kFont},
        {"text of 20,000", [](SkribDocument& d) { d.cards[0].question.text = QString(20000, u'q'); }, std::nullopt},
        {"text of 20,001", [](SkribDocument& d) { d.cards[0].question.text = QString(20001, u'q'); }, kText},
        {"white-space side", [](SkribDocument& d) { d.cards[1].answer.text = QStringLiteral(" \n\t"); }, kContent},
        {"white-space side with a picture", [](SkribDocument& d) { d.cards[1].answer = samples::imageSide(samples::png(), " "); }, std::nullopt},
        {"empty side with a clip", [](SkribDocument& d) {
             // Starts from a default side to drop the sample text, so the clip alone has to
             // satisfy the rule that a side needs content. The type must agree with the bytes or
             // the clip itself would be refused.
             d.cards[1].answer = CardSide();
             d.cards[1].answer.audio = SharedBytes(samples::wav());
             d.cards[1].answer.audioType = "audio/wav";
         }, std::nullopt},
        {"PNG declared as JPEG", [](SkribDocument& d) { d.cards[0].question = samples::imageSide(samples::png()); d.cards[0].question.mime = "image/jpeg"; }, kImage},
        {"PNG declared in capitals", [](SkribDocument& d) { d.cards[0].question = samples::imageSide(samples::png()); d.cards[0].question.mime = "IMAGE/PNG"; }, kImage},
        {"picture without a type", [](SkribDocument& d) { d.cards[0].question = samples::imageSide(samples::png(), "q"); d.cards[0].question.mime.reset(); }, kImage},
        {"picture of 5 MiB", [](SkribDocument& d) { d.cards[0].question = samples::imageSide(samples::png(kFiveMiB)); }, std::nullopt},
        {"picture of 5 MiB and a byte", [](SkribDocument& d) { d.cards[0].question = samples::imageSide(samples::png(kFiveMiB + 1)); }, kImage},
        {"clip of 10 MiB", [](SkribDocument& d) { d.cards[0].answer.audio = SharedBytes(samples::mp3(kTenMiB)); d.cards[0].answer.audioType = "audio/mpeg"; }, std::nullopt},
        {"clip of 10 MiB and a byte", [](SkribDocument& d) { d.cards[0].answer.audio = SharedBytes(samples::mp3(kTenMiB + 1)); d.cards[0].answer.audioType = "audio/mpeg"; }, kAudio},
        {"clip declared with another type", [](SkribDocument& d) { d.cards[0].answer.audio = SharedBytes(samples::m4a()); d.cards[0].answer.audioType = "audio/mpeg"; }, kAudio},
    });
}

// Rows here mostly hold two faults and expect the message of the rule that runs first. Moving a
// check in validate() changes which message the user sees, even if the same decks are still
// refused.
TEST(DeckValidation, FirstFailingRuleDecides) {
    // Cards are checked one at a time, and the question in full before the answer. So a blank
    // question wins over a bad font size in the answer, although within one side the font size
    // comes before the content rule. In the last row the first card's blank answer wins over the
    // second card's bad id, which rules out a separate pass over ids.
    runCases({
        {"empty title and 3000 cards", [](SkribDocument& d) { d = deck(3000); d.title.clear(); }, kTitle},
        {"bad id and empty title", [](SkribDocument& d) { d.id = "?"; d.title.clear(); }, kId},
        {"long metadata and a bad cover", [](SkribDocument& d) { d.author = QString(300, u'a'); d.thumbnail = SharedBytes(QByteArray("x")); }, kMeta},
        {"bad cover and a bad card id", [](SkribDocument& d) { d.thumbnail = SharedBytes(QByteArray("x")); d.cards[0].id = "!"; }, kCover},
        {"duplicate id reported before the side's faults", [](SkribDocument& d) { d.cards[1].id = "c1"; d.cards[1].question.text.clear(); }, kDuplicate},
        {"question faults before answer faults", [](SkribDocument& d) { d.cards[0].answer.fontSize = 1; d.cards[0].question.text.clear(); }, kContent},
        {"ranges before the font size", [](SkribDocument& d) { d.cards[0].question.fontSize = 1; d.cards[0].question.boldRanges = {{3, 2}}; }, kBold},
        {"font size before the text length", [](SkribDocument& d) { d.cards[0].question.fontSize = 1; d.cards[0].question.text = QString(20001, u'x'); }, kFont},
        {"text length before content", [](SkribDocument& d) { d.cards[0].question.text = QString(20001, u' '); }, kText},
        {"picture before clip", [](SkribDocument& d) {
             // Both media are faulty: PNG bytes declared as WebP, and a clip whose bytes are no
             // audio. The text "q" keeps the content rule satisfied.
             d.cards[0].question = samples::imageSide(samples::png(), "q");
             d.cards[0].question.mime = "image/webp";
             d.cards[0].question.audio = SharedBytes(QByteArray("bad"));
         }, kImage},
        {"an earlier card's fault first", [](SkribDocument& d) { d.cards[0].answer.text.clear(); d.cards[1].id = "?"; }, kContent},
    });
}

// Without required content, a deck may have no cards and a side may be blank, as in a draft. The
// upper limit of 2000 cards still holds, and it gives the same message as an empty deck does under
// the strict rules.
TEST(DeckValidation, ContentRulesOnlyWhenRequired) {
    SkribDocument empty = deck(0);
    EXPECT_EQ(validationError(empty, true), kCount);
    EXPECT_EQ(validationError(empty, false), std::nullopt);
    SkribDocument blankSide = deck(1);
    blankSide.cards[0].answer.text.clear();
    EXPECT_EQ(validationError(blankSide, false), std::nullopt);
    EXPECT_EQ(validationError(deck(2001), false), kCount);
}

TEST(DeckValidation, WholeDeckMustFitTheFileLimit) {
    // Seven distinct pictures of 5 MiB: every medium is valid, the deck is not.
    SkribDocument d = deck(7);
    // Each picture is at its own limit, and the index makes their contents differ. Together they
    // take 7 × 5 = 35 MiB, over the limit for the deck, while six would come to 30.
    for (int i = 0; i < 7; ++i) d.cards[i].question = samples::imageSide(samples::png(kFiveMiB, i));
    EXPECT_EQ(validationError(d), QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
    // The same picture seven times is stored once.
    for (int i = 0; i < 7; ++i) d.cards[i].question = samples::imageSide(samples::png(kFiveMiB, 0));
    EXPECT_EQ(validationError(d), std::nullopt);
}

TEST(DeckCopy, IsDeepAndIndependent) {
    SkribDocument original = deck(2);
    original.description = QStringLiteral("opis");
    original.thumbnail = SharedBytes(samples::jpeg());
    original.thumbnailMime = "image/jpeg";
    original.cards[0].question = samples::imageSide(samples::png(), QStringLiteral("abcdef"));
    // The two spans meet at 2, so the copy is expected to hold the single span {0, 4}: copying
    // also normalizes ranges.
    original.cards[0].question.boldRanges = {{0, 2}, {2, 4}};
    original.cards[0].question.fontSize = 20;
    original.cards[1].answer.audio = SharedBytes(samples::wav());
    original.cards[1].answer.audioType = "audio/wav";
    // Adds 123 milliseconds and 456 microseconds; a copy passing through a millisecond format
    // would lose the 456.
    original.updatedAt = UtcTime::fromMicros(original.updatedAt.micros() + 123456);

    SkribDocument copy = original.copy();
    EXPECT_EQ(copy.id, original.id);
    EXPECT_EQ(copy.createdAt, original.createdAt);
    EXPECT_EQ(copy.updatedAt, original.updatedAt);  // microseconds survive
    EXPECT_EQ(copy.description, QStringLiteral("opis"));
    EXPECT_EQ(copy.cards[0].question.boldRanges, (BoldRanges{{0, 4}}));  // touching spans joined
    EXPECT_EQ(copy.cards[0].question.fontSize, 20.0);
    // Equality compares content while sameBuffer compares identity, so the two checks together
    // show equal bytes held in separate buffers.
    EXPECT_EQ(copy.cards[0].question.image, original.cards[0].question.image);
    EXPECT_FALSE(copy.cards[0].question.image.sameBuffer(original.cards[0].question.image));
    EXPECT_EQ(copy.thumbnailMime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(copy.cards[1].answer.audioType, QStringLiteral("audio/wav"));

    // Edits the copy only after the comparisons above, then looks at the original: neither the new
    // text nor the removed card may show there.
    copy.cards[0].question.text = QStringLiteral("changed");
    copy.cards.removeLast();
    EXPECT_EQ(original.cards[0].question.text, QStringLiteral("abcdef"));
    EXPECT_EQ(original.cards.size(), 2);
}

// copy() applies the relaxed rules: a deck with no cards goes through, but a bad font size or an
// empty title still throws.
TEST(DeckCopy, DraftWithoutCardsCopiesButAnInvalidDeckDoesNot) {
    SkribDocument draft = deck(0);
    EXPECT_EQ(draft.copy().cards.size(), 0);
    SkribDocument bad = deck(1);
    bad.cards[0].question.fontSize = std::nan("");
    try {
        // Caught by hand rather than with EXPECT_THROW because the message matters too; the line
        // after this is reached only if nothing was thrown.
        bad.copy();
        ADD_FAILURE() << "copied a deck with an unwritable font size";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), kFont);
    }
    bad = deck(1);
    bad.title.clear();
    EXPECT_THROW(bad.copy(), FormatError);
}

TEST(DeckCopy, CopyAsNewIsANewDeckWithTheSameCards) {
    SkribDocument original = deck(2);
    // The outer white space must go before the suffix is added, giving "Riječ (kopija)" with a
    // single space between.
    original.title = QStringLiteral("  Riječ \t");
    original.author = QStringLiteral("Ana");
    original.category = QStringLiteral("Povijest");
    original.language = QStringLiteral("en");
    original.cards[0].question = samples::imageSide(samples::png(), "x");
    const UtcTime now = samples::time("2026-01-02T03:04:05.678Z");
    // Fixes the time for the rest of the test, so both stamps of the new deck can be compared with
    // an exact value. It has to be in place before copyAsNew() is called.
    ClockOverride clock([now] { return now; });

    const SkribDocument copy = original.copyAsNew();
    EXPECT_EQ(copy.title, QStringLiteral("Riječ (kopija)"));
    EXPECT_NE(copy.id, original.id);
    EXPECT_TRUE(isValidId(copy.id));
    EXPECT_EQ(copy.createdAt, now);
    EXPECT_EQ(copy.updatedAt, now);
    EXPECT_EQ(copy.author, QStringLiteral("Ana"));
    EXPECT_EQ(copy.category, QStringLiteral("Povijest"));
    EXPECT_EQ(copy.language, QStringLiteral("en"));
    // ASSERT stops the test here if the count is wrong, since the lines below index the first
    // card. Card ids are kept; only the deck gets a new one.
    ASSERT_EQ(copy.cards.size(), 2);
    EXPECT_EQ(copy.cards[0].id, original.cards[0].id);
    EXPECT_EQ(copy.cards[0].question.image, original.cards[0].question.image);
    EXPECT_EQ(validationError(copy), std::nullopt);
}

TEST(DeckCopy, CopyAsNewCutsLongTitlesOnACharacterBoundary) {
    SkribDocument original = deck(1);
    // A title over the limit of 200 is shortened, not refused. The suffix has 9 characters, so 190
    // kept ones give 199 and the result is still a valid title.
    original.title = QString(250, u't');
    EXPECT_EQ(original.copyAsNew().title, QString(190, u't') + " (kopija)");

    // A pair straddling the 190th code unit is dropped whole, never halved.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The pair takes the code units at indexes 189 and 190, so a cut at 190 would keep its first
    // half alone. Dropping it leaves 189 letters, and 198 units with the suffix.
    original.title = QString(189, u't') + pair + QString(20, u'u');
    const QString title = original.copyAsNew().title;
    EXPECT_EQ(title, QString(189, u't') + " (kopija)");
    EXPECT_FALSE(title.contains(QChar(pair[0])));

    // One letter fewer puts the pair at indexes 188 and 189, just inside the cut, so it must be
    // kept.
    original.title = QString(188, u't') + pair + QString(20, u'u');
    EXPECT_EQ(original.copyAsNew().title, QString(188, u't') + pair + " (kopija)");
}

}  // namespace

namespace {

// The suffix alone would make a title that isn't blank, so this holds only if blankness is judged
// on the original title and not on the finished one.
TEST(DeckCopy, CopyAsNewOfABlankTitleIsRefusedLikeACopy) {
    SkribDocument original = deck(1);
    original.title = QStringLiteral("  ");
    EXPECT_THROW(original.copyAsNew(), FormatError);
}

}  // namespace
