/*
 * Covers the life of bold ranges over a text: validating a list, merging it, toggling a selection
 * and carrying ranges over to an edited text. Ranges are half-open, so {5, 10} fits a text of ten
 * characters and {0, 3} touches {3, 5} without overlapping it. Validation throws FormatError,
 * while the other functions return a new list; rebased lists are sent back through validation
 * against the new text.
 */
#include "domain/bold_ranges.h"
#include "domain/format_error.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty optional means the list was accepted. Only FormatError is turned into text, so another
// exception type would fail the test.
std::optional<QString> validationError(const QString& text, const BoldRanges& ranges) {
    try {
        validateBoldRanges(text, ranges);
        return std::nullopt;
    } catch (const FormatError& e) {
        return e.message();
    }
}

const QString kInvalid = QStringLiteral("Neispravno podebljavanje teksta.");

TEST(BoldRangeValidation, AcceptsWellFormedLists) {
    const QString text = QStringLiteral("0123456789");
    const struct { const char* what; BoldRanges ranges; } cases[] = {
        {"empty list", {}},
        {"range ending at the text's length", {{5, 10}}},
        {"touching ranges", {{0, 3}, {3, 5}}},
        {"disjoint ranges", {{0, 1}, {4, 9}}},
    };
    for (const auto& c : cases) EXPECT_EQ(validationError(text, c.ranges), std::nullopt) << c.what;
    EXPECT_EQ(validationError(QString(), {}), std::nullopt);
}

// The rule behind these rows is 0 <= start < end <= length, with no start before the previous end.
// The last row shows that checking goes on after a good range.
TEST(BoldRangeValidation, RefusesMalformedLists) {
    const QString text = QStringLiteral("0123456789");
    const struct { const char* what; BoldRanges ranges; } cases[] = {
        {"one past the end", {{5, 11}}},
        {"overlapping", {{0, 5}, {4, 8}}},
        {"listed before an earlier one", {{5, 8}, {0, 2}}},
        {"empty range", {{3, 3}}},
        {"reversed range", {{4, 3}}},
        {"negative start", {{-1, 2}}},
        {"valid range followed by a bad one", {{0, 2}, {6, 6}}},
    };
    for (const auto& c : cases) EXPECT_EQ(validationError(text, c.ranges), kInvalid) << c.what;
}

TEST(BoldRangeValidation, CountIsCheckedBeforeAnyRange) {
    const QString text(5000, u'x');
    BoldRanges many;
    // One-character ranges with gaps between them; the last is {3998, 3999}, well inside the 5,000
    // characters, so exactly 2,000 ranges are valid.
    for (int i = 0; i < 2000; ++i) many.append({2 * i, 2 * i + 1});
    EXPECT_EQ(validationError(text, many), std::nullopt);
    many.append({-5, -7});  // malformed too, but the count decides first
    EXPECT_EQ(validationError(text, many), QStringLiteral("Previše raspona podebljanog teksta."));
}

// The input may come unsorted. In the first line {0, 5} swallows {3, 4} and touches {5, 8}, giving
// {0, 8}; {9, 9} is empty and vanishes.
TEST(BoldRangeMerge, JoinsOverlappingAndTouchingAndDropsEmpty) {
    EXPECT_EQ(mergeBoldRanges({{5, 8}, {0, 5}, {3, 4}, {9, 9}, {10, 12}}), (BoldRanges{{0, 8}, {10, 12}}));
    EXPECT_EQ(mergeBoldRanges({{2, 6}, {2, 3}}), (BoldRanges{{2, 6}}));
    EXPECT_EQ(mergeBoldRanges({{7, 3}, {1, 1}}), BoldRanges{});
    // Not clipped to any text.
    EXPECT_EQ(mergeBoldRanges({{-4, 2}, {100, 200}}), (BoldRanges{{-4, 2}, {100, 200}}));
}

// A selection lying wholly inside one span turns plain; one that includes plain text turns bold
// and joins the spans it meets, as {0, 5} toggled over 3 to 8 gives {0, 8}. A collapsed, reversed
// or negative selection leaves the list as it was.
TEST(BoldRangeToggle, Table) {
    const struct { const char* what; BoldRanges ranges; int start, end; BoldRanges expected; } cases[] = {
        {"plain inside a span", {{0, 10}}, 3, 5, {{0, 3}, {5, 10}}},
        {"partly bold becomes bold", {{0, 5}}, 3, 8, {{0, 8}}},
        {"exactly a span", {{2, 6}}, 2, 6, {}},
        {"second of two touching spans", {{0, 5}, {5, 10}}, 5, 10, {{0, 5}}},
        {"covered by several spans only", {{0, 5}, {7, 10}}, 0, 10, {{0, 10}}},
        {"plain text", {{0, 2}}, 4, 6, {{0, 2}, {4, 6}}},
        {"collapsed selection", {{0, 2}, {4, 6}}, 3, 3, {{0, 2}, {4, 6}}},
        {"reversed selection", {{0, 2}}, 5, 3, {{0, 2}}},
        {"negative start", {{0, 2}}, -1, 3, {{0, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(toggleBoldRanges(c.ranges, c.start, c.end), c.expected) << c.what;
}

TEST(BoldRangeToggle, MakingPlainKeepsTheOtherSpansUntouched) {
    // Only the overlapping range is split; the touching neighbours are not joined again.
    EXPECT_EQ(toggleBoldRanges({{0, 2}, {2, 8}, {8, 9}}, 4, 6), (BoldRanges{{0, 2}, {2, 4}, {6, 8}, {8, 9}}));
}

// Only the two texts are given, so the edit has to be worked out from what they share at both
// ends. From "0123456789" to "01xyz89", "01" and "89" stay and six characters become three, so
// later positions move back by 3: {1, 9} becomes {1, 6}. Text typed at a span's start turns bold,
// text typed behind its end does not, and a replacement reaching across two spans stays plain.
TEST(BoldRangeRebase, Table) {
    const QString ten = QStringLiteral("0123456789");
    const BoldRanges tail{{5, 10}};
    const struct { const char* what; QString oldText, newText; BoldRanges ranges, expected; } cases[] = {
        {"typed at the span's start", ten, QStringLiteral("01234xx56789"), tail, {{5, 12}}},
        {"typed inside the span", ten, QStringLiteral("0123456xx789"), tail, {{5, 12}}},
        {"typed behind the span", ten, QStringLiteral("0123456789xx"), tail, {{5, 10}}},
        {"deleted inside the span", ten, QStringLiteral("01234589"), tail, {{5, 8}}},
        {"deleted the whole span", ten, QStringLiteral("01234"), tail, {}},
        {"typed before the span", ten, QStringLiteral("xx0123456789"), tail, {{7, 12}}},
        {"same letter typed at the start of a bold letter", QStringLiteral("ab"), QStringLiteral("aab"), {{1, 2}}, {{1, 3}}},
        {"equal texts merge only", ten, ten, {{0, 2}, {2, 4}, {6, 6}}, {{0, 4}}},
        {"selection replaced inside one span", ten, QStringLiteral("01xyz89"), {{1, 9}}, {{1, 6}}},
        {"selection replaced across two spans", ten, QStringLiteral("01xyz89"), {{1, 4}, {5, 9}}, {{1, 2}, {5, 6}}},
        {"span inside the deleted stretch", ten, QStringLiteral("0189"), {{0, 1}, {3, 5}}, {{0, 1}}},
        {"typed into empty text", QString(), QStringLiteral("abc"), {}, {}},
    };
    for (const auto& c : cases) {
        const BoldRanges result = rebaseBoldRanges(c.oldText, c.newText, c.ranges);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(validationError(c.newText, result), std::nullopt) << c.what;
    }
}

}  // namespace
