/*
 * Checks which picture stands for a deck and how the square that shows it is painted. The choice
 * is tested without a window, by a table of picture positions passed through pictureOf. The
 * painting tests put a real widget in a window, wait for decoding where there is a picture, and
 * count pixels near a colour in small areas of a grab. Those areas sit at edges and corners, where
 * filling, rounding and fallback differ visibly.
 */
#include "support/ui_test_support.h"

#include "support/document_samples.h"
#include "support/picture_builder.h"
#include "ui/library/deck_artwork.h"

#include <QVBoxLayout>

#include <ostream>

namespace {

// Where the pictures sit in a deck of three cards, and which one the artwork must choose.
struct PictureCase {
    const char* name;
    bool cover;
    int questionOn;  // card index with a question picture, -1 for none
    int answerOn;    // card index with an answer picture, -1 for none
    const char* expected;  // "cover", "question", "answer" or "none"
};

// GoogleTest finds this overload through the type's namespace and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class DeckArtworkChoice : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DeckArtworkChoice, TakesCoverThenCardsInOrder) {
    const PictureCase& c = GetParam();
    SkribDocument deck = samples::deck(3);
    const SharedBytes cover(samples::png(40, 1));
    const SharedBytes question(samples::png(40, 2));
    const SharedBytes answer(samples::png(40, 3));
    if (c.cover) deck.thumbnail = cover;
    if (c.questionOn >= 0) deck.cards[c.questionOn].question.image = question;
    if (c.answerOn >= 0) deck.cards[c.answerOn].answer.image = answer;

    const SharedBytes chosen = DeckArtwork::pictureOf(deck);
    // Held as a std::string so that the comparisons below compare text and not pointers.
    const std::string expected = c.expected;
    if (expected == "none") {
        EXPECT_TRUE(chosen.isNull());
        return;
    }
    const SharedBytes& want = expected == "cover" ? cover : expected == "question" ? question : answer;
    EXPECT_TRUE(chosen.sameBuffer(want));
}

// Card order outranks the side: a question on card 2 and an answer on card 1 give the answer. The
// side decides only within one card, as with 1 and 1, where the question wins. The names become
// part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeckArtworkChoice,
    ::testing::Values(PictureCase{"cover_before_cards", true, 0, 0, "cover"},
                      PictureCase{"question_before_answer_on_one_card", false, 1, 1, "question"},
                      PictureCase{"earlier_answer_before_later_question", false, 2, 1, "answer"},
                      PictureCase{"earlier_question_before_later_answer", false, 0, 2, "question"},
                      PictureCase{"no_picture", false, -1, -1, "none"}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

class DeckArtworkTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win = window(300, 300);

    // The window becomes the artwork's parent and deletes it, so callers keep only a plain
    // pointer. The layout is made on the first call and reused later; the cast holds because it is
    // a QVBoxLayout set here.
    DeckArtwork* show(const SkribDocument& deck, double edge) {
        auto* layout = win->layout() ? static_cast<QVBoxLayout*>(win->layout()) : new QVBoxLayout(win.get());
        auto* artwork = new DeckArtwork(deck, edge, win.get());
        // The alignment keeps the artwork at its own size; without it the layout could offer it
        // the whole cell of the 300 x 300 window.
        layout->addWidget(artwork, 0, Qt::AlignLeft | Qt::AlignTop);
        artwork->show();
        return artwork;
    }
};

TEST_F(DeckArtworkTest, PlaceholderIsARoundedSquareInTheContainerColour) {
    DeckArtwork* artwork = show(samples::deck(2), 64);
    // Nothing has to be decoded, so the widget must be ready without a wait.
    ASSERT_TRUE(artwork->isReady());
    EXPECT_EQ(artwork->size(), QSize(64, 64));
    EXPECT_TRUE(artwork->showsPlaceholder());
    const QImage shot = artwork->grab().toImage();
    const QColor container = Theme::scheme().primaryContainer;
    // The edge's middle is filled; the corner lies outside the 20 px rounding.
    EXPECT_EQ(countNear(shot, QRect(30, 1, 4, 4), container), 16);
    // Even the innermost pixel, (2, 2), is about 25 px from the arc's centre at (20, 20), so it
    // lies outside the rounding.
    EXPECT_EQ(countNear(shot, QRect(0, 0, 3, 3), container), 0);
    // The icon in the middle is drawn in another colour.
    EXPECT_LT(countNear(shot, QRect(24, 24, 16, 16), container), 200);
}

TEST_F(DeckArtworkTest, CoverFillsTheSquareDecodedAtMost360) {
    SkribDocument deck = samples::deck(2);
    deck.thumbnail = SharedBytes(pictures::encoded(pictures::filled(1000, 500, QColor(220, 20, 20)), "PNG"));
    DeckArtwork* artwork = show(deck, 54);
    ASSERT_TRUE(pumpUntil([&] { return artwork->isReady(); }));
    ASSERT_FALSE(artwork->showsPlaceholder());
    EXPECT_LE(std::max(artwork->image().width(), artwork->image().height()), 360);
    EXPECT_EQ(artwork->size(), QSize(54, 54));
    const QImage shot = artwork->grab().toImage();
    // Cover fit: the red reaches the top and bottom edges in the middle, not only a letterbox.
    EXPECT_EQ(countNear(shot, QRect(25, 0, 4, 2), QColor(220, 20, 20)), 8);
    EXPECT_EQ(countNear(shot, QRect(25, 52, 4, 2), QColor(220, 20, 20)), 8);
    EXPECT_EQ(countNear(shot, QRect(0, 0, 2, 2), QColor(220, 20, 20)), 0);
}

TEST_F(DeckArtworkTest, UndecodableCoverShowsThePlaceholderNotACardPicture) {
    SkribDocument deck = samples::deck(2);
    // The length covers the 8-byte PNG signature and 6 bytes of text, so the data starts like a
    // PNG but cannot be decoded.
    deck.thumbnail = SharedBytes(QByteArray("\x89PNG\r\n\x1a\nbroken", 14));
    // This picture is good, so falling back to the card would show red instead of the placeholder.
    deck.cards[0].question.image = SharedBytes(pictures::encoded(pictures::filled(50, 50, Qt::red), "PNG"));
    DeckArtwork* artwork = show(deck, 40);
    // A failed decode must also end in the ready state, or this wait would run out.
    ASSERT_TRUE(pumpUntil([&] { return artwork->isReady(); }));
    EXPECT_TRUE(artwork->showsPlaceholder());
    EXPECT_EQ(countNear(artwork->grab().toImage(), QRect(18, 1, 4, 3), Theme::scheme().primaryContainer), 12);
}

TEST_F(DeckArtworkTest, NegativeEdgeGivesAnEmptySquare) {
    DeckArtwork* artwork = show(samples::deck(1), -5);
    // An edge below zero is treated as 0 instead of reaching the widget's size.
    EXPECT_EQ(artwork->size(), QSize(0, 0));
}

}  // namespace
