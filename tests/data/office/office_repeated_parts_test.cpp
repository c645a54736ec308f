// A slide list that names the same part again: read once, and bounded however often it is named.
#include "data/office/office_import.h"
#include "domain/format_error.h"
#include "support/crafted_files.h"

#include <gtest/gtest.h>

namespace {

const QString kReaderSentence = QStringLiteral("Office dokument je oštećen, šifriran ili nepodržan.");

QString failure(const QByteArray& bytes) {
    try {
        importOfficeFile({QStringLiteral("predavanje.pptx"), bytes});
    } catch (const FormatError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(OfficeRepeatedParts, SlideNamedTwiceGivesTwoCards) {
    // Three parts and one padding entry leave room for the two references.
    const SkribDocument deck = importOfficeFile({QStringLiteral("predavanje.pptx"), crafted::repeatedSlidePresentation(2, 10, 1)});
    ASSERT_EQ(deck.cards.size(), 2);
    EXPECT_EQ(deck.cards[0].question.text, QStringLiteral("Slajd 1"));
    EXPECT_EQ(deck.cards[1].question.text, QStringLiteral("Slajd 2"));
    EXPECT_EQ(deck.cards[1].answer.text, QStringLiteral("xxxxxxxxxx"));
}

TEST(OfficeRepeatedParts, MoreSlidesThanPartsAreRefused) {
    const QByteArray file = crafted::repeatedSlidePresentation();
    EXPECT_LT(file.size(), 64 * 1024);
    EXPECT_EQ(failure(file), kReaderSentence);
    // Four references with only three parts in the archive.
    EXPECT_EQ(failure(crafted::repeatedSlidePresentation(4, 10)), kReaderSentence);
}

TEST(OfficeRepeatedParts, RepeatedLargeSlideStopsAtTheWorkBudget) {
    // Enough padding for every reference; the text given again and again exceeds the budget
    // long before the cards would be checked.
    EXPECT_EQ(failure(crafted::repeatedSlidePresentation(40, 1024 * 1024, 40)), kReaderSentence);
}

}  // namespace
