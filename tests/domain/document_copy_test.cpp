// copy() is the deck as writing its file and reading it back gives it, however it is made.
#include "domain/format_error.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Spreads a thumbnail, a picture, a sound clip, bold text and a font size over three cards, so
// that a copy which loses one of them compares unequal. 16.25 is exact in binary, so rounding
// cannot blur the comparison.
SkribDocument mediaDeck() {
    SkribDocument d = samples::deck(3);
    d.thumbnail = SharedBytes(samples::jpeg());
    d.thumbnailMime = "image/jpeg";
    d.cards[0].question = samples::imageSide(samples::png(), "q");
    d.cards[1].answer.audio = SharedBytes(samples::wav());
    d.cards[1].answer.audioType = "audio/wav";
    d.cards[2].answer.boldRanges = {{0, 1}};
    d.cards[2].answer.fontSize = 16.25;
    return d;
}

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(DeckCopy, EqualsTheFileReadBack) {
    const struct { const char* what; std::function<void(SkribDocument&)> change; } cases[] = {
        {"as made", [](SkribDocument&) {}},
        {"lone surrogate in a card", [](SkribDocument& d) { d.cards[0].answer.text += QChar(0xD800); }},
        {"lone surrogate in the title", [](SkribDocument& d) { d.title += QChar(0xDC00); }},
        {"bold ranges not merged", [](SkribDocument& d) { d.cards[2].answer.boldRanges = {{0, 1}, {1, 2}}; }},
        {"a type without its picture", [](SkribDocument& d) { d.cards[1].question.mime = "image/png"; }},
        {"a type without its clip", [](SkribDocument& d) { d.cards[0].answer.audioType = "audio/wav"; }},
        {"no cards", [](SkribDocument& d) { d.cards.clear(); }},
        {"blank side", [](SkribDocument& d) { d.cards[2].question.text.clear(); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a new deck, so changes do not add up.
        SkribDocument d = mediaDeck();
        c.change(d);
        // The expected value comes from a real round trip through encode() and decode(), so copy()
        // must make the same repairs as they do.
        EXPECT_EQ(d.copy(), SkribDocument::decode(d.encode(), false)) << c.what;
    }
}

// States the repaired values outright, which the comparison above cannot do: it would also hold if
// both ways were wrong alike.
TEST(DeckCopy, ReplacesUnpairedSurrogatesAndMergesRanges) {
    SkribDocument d = mediaDeck();
    d.cards[0].answer.text = QStringLiteral("ab") + QChar(0xD800);
    // The ranges are start and end, with the end not included. {0, 1} and {1, 2} touch at 1 and
    // become {0, 2}.
    d.cards[2].answer.boldRanges = {{0, 1}, {1, 2}};
    const SkribDocument copy = d.copy();
    EXPECT_EQ(copy.cards[0].answer.text, QStringLiteral("ab") + QChar(0xFFFD));
    EXPECT_EQ(copy.cards[2].answer.boldRanges, (BoldRanges{{0, 2}}));
}

TEST(DeckCopy, InvalidDeckRefusedWithTheReadersSentence) {
    // The loop below stops at 2001 cards. Each added card gets a new id, so the number of cards is
    // what is refused.
    SkribDocument tooMany = samples::deck(1);
    while (tooMany.cards.size() <= 2000) tooMany.cards.append(samples::card(newId(), "q", "a"));
    EXPECT_EQ(errorOf([&] { tooMany.copy(); }), QStringLiteral("Previše kartica."));
    SkribDocument blankTitle = samples::deck(1);
    // A title of blanks counts as missing.
    blankTitle.title = "  ";
    EXPECT_EQ(errorOf([&] { blankTitle.copy(); }), QStringLiteral("Upiši naslov (najviše 200 znakova)."));
}

}  // namespace
