/*
 * Checks the layout arithmetic of the deck grid on plain numbers, with no widget involved. Mode,
 * width and text size decide the columns and card size; the deck count then gives the rows, the
 * viewport height and whether the scrollbar stays in sight. The table sits on the widths where the
 * column count changes, so a shifted limit fails here first.
 */
#include "ui/library/deck_grid.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct GridCase {
    const char* name;
    DeckViewMode mode;
    double width;
    bool largeText;
    int decks;
    int columns;
    double viewportHeight;
    double cardWidth;
    // True in the table where the decks need more than two rows: seven in three columns do, six do
    // not.
    bool thumbAlways;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class DeckGridNumbers : public ::testing::TestWithParam<GridCase> {};

TEST_P(DeckGridNumbers, ColumnsHeightsAndWidths) {
    // The card width is checked with the computed column count, so a wrong count shows up in both
    // expectations.
    const GridCase& c = GetParam();
    const int columns = deck_grid::columns(c.mode, c.width);
    EXPECT_EQ(columns, c.columns);
    EXPECT_DOUBLE_EQ(deck_grid::viewportHeight(c.mode, c.decks, c.width, c.largeText), c.viewportHeight);
    EXPECT_DOUBLE_EQ(deck_grid::cardWidth(c.width, columns), c.cardWidth);
    EXPECT_EQ(deck_grid::scrollbarAlwaysShown(c.decks, columns), c.thumbAlways);
}

// Card width is (width - 8 - 12 * (columns - 1)) / columns. At 580 with two columns that is 280,
// while 579 falls to one column of 571. The last case would give (10 - 8 - 12) / 2 = -5 and is
// held at zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeckGridNumbers,
    ::testing::Values(
        // Three standard decks at 900: three columns, one row.
        GridCase{"standard_three_at_900", DeckViewMode::standard, 900, false, 3, 3, 264, (900 - 8 - 24) / 3.0, false},
        GridCase{"standard_seven_at_900", DeckViewMode::standard, 900, false, 7, 3, 540, (900 - 8 - 24) / 3.0, true},
        GridCase{"standard_six_at_900_fill_two_rows", DeckViewMode::standard, 900, false, 6, 3, 540, (900 - 8 - 24) / 3.0, false},
        GridCase{"standard_849_two_columns", DeckViewMode::standard, 849, false, 2, 2, 264, (849 - 8 - 12) / 2.0, false},
        GridCase{"standard_580_two_columns", DeckViewMode::standard, 580, false, 5, 2, 540, (580 - 8 - 12) / 2.0, true},
        GridCase{"standard_579_one_column", DeckViewMode::standard, 579, false, 2, 1, 540, 571, false},
        GridCase{"standard_large_text_one_row", DeckViewMode::standard, 900, true, 1, 3, 860, (900 - 8 - 24) / 3.0, false},
        GridCase{"compact_499_two_columns", DeckViewMode::compact, 499, false, 2, 2, 174, (499 - 8 - 12) / 2.0, false},
        GridCase{"compact_500_three_columns", DeckViewMode::compact, 500, false, 4, 3, 360, (500 - 8 - 24) / 3.0, false},
        GridCase{"compact_850_four_columns", DeckViewMode::compact, 850, false, 9, 4, 360, (850 - 8 - 36) / 4.0, true},
        GridCase{"compact_large_text", DeckViewMode::compact, 850, true, 9, 4, 2 * 285 + 12, (850 - 8 - 36) / 4.0, true},
        GridCase{"details_always_one_column", DeckViewMode::details, 1200, false, 5, 1, 2 * 154 + 12, 1192, true},
        GridCase{"details_large_text", DeckViewMode::details, 400, true, 1, 1, 245, 392, false},
        GridCase{"no_decks_keep_one_row", DeckViewMode::standard, 900, false, 0, 3, 264, (900 - 8 - 24) / 3.0, false},
        // A window too small for the gaps gives zero-wide cards, not negative ones.
        GridCase{"tiny_width_clamps_to_zero", DeckViewMode::compact, 10, false, 3, 2, 360, 0, false}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(DeckGrid, CardsFlowLeftToRightThenDown) {
    // Standard at 900: cards (900 - 8 - 24) / 3 = 289.33 wide, 264 tall, 12 apart.
    const QRectF fifth = deck_grid::cardRect(4, DeckViewMode::standard, 900, false);
    // Index 4 in three columns is row 1, column 1: one card and gap across, 264 + 12 = 276 down.
    EXPECT_NEAR(fifth.x(), 289.333 + 12, 0.01);
    EXPECT_DOUBLE_EQ(fifth.y(), 276);
    EXPECT_DOUBLE_EQ(fifth.height(), 264);
    // Seven decks make three rows with two gaps between them, and no gap after the last: 816.
    EXPECT_DOUBLE_EQ(deck_grid::contentHeight(DeckViewMode::standard, 7, 900, false), 3 * 264 + 2 * 12);
}

TEST(DeckGrid, LargeTextFromMoreThan22Pixels) {
    // The scale is relative to 16 px, so 1.375 means 22 px and is not yet large. The limit itself
    // is excluded.
    EXPECT_FALSE(deck_grid::isLargeText(22.0 / 16));
    EXPECT_TRUE(deck_grid::isLargeText(22.5 / 16));
    EXPECT_EQ(deck_grid::cardHeight(DeckViewMode::standard, true), 860);
}

TEST(DeckGrid, DiagnosticNames) {
    // The whole string is fixed, leading underscore included.
    EXPECT_EQ(diagnosticName(DeckViewMode::compact), "_DeckViewMode.compact");
    EXPECT_EQ(diagnosticName(DeckSort::size), "_DeckSort.size");
}

}  // namespace
