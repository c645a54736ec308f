/*
 * Checks the dashboard's size arithmetic as plain functions of width, text size and scroll offset,
 * without a window. Three parameterized suites each run a table through one function, and a single
 * plain test covers the button, text and tile widths. A row's name becomes part of the test's
 * name, so it must be unique in its table and hold only letters, digits and underscores.
 */
#include "ui/home/dashboard_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct HeroCase {
    const char* name;
    double width;
    double textPixels;
    double height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo(const HeroCase& c, std::ostream* os) { *os << c.name; }

class HeroBand : public ::testing::TestWithParam<HeroCase> {};

TEST_P(HeroBand, HeightByWidthAndTextSize) {
    EXPECT_DOUBLE_EQ(dashboard_layout::heroHeight(GetParam().width, GetParam().textPixels), GetParam().height);
}

// At text size 16 the height is 450 from a width of 600 and 420 below. Each further 16 adds 290
// when wide and 740 when narrow, for two steps at most: 450 + 2 * 290 = 1030, and 420 + 2 * 740 =
// 1900 even at size 64.
INSTANTIATE_TEST_SUITE_P(Cases, HeroBand,
                         ::testing::Values(HeroCase{"wide_normal", 800, 16, 450}, HeroCase{"at_600_wide", 600, 16, 450},
                                           HeroCase{"at_599_narrow", 599, 16, 420},
                                           HeroCase{"scaling_2_wide", 700, 32, 740},
                                           HeroCase{"scaling_2_narrow", 500, 32, 1160},
                                           HeroCase{"scaling_3_stops_wide", 700, 48, 1030},
                                           HeroCase{"scaling_4_stops_narrow", 500, 64, 1900},
                                           HeroCase{"small_text_not_smaller", 800, 12, 450}),
                         [](const ::testing::TestParamInfo<HeroCase>& info) { return std::string(info.param.name); });

struct VisibleCase {
    const char* name;
    double offset;
    double visible;
};

void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class HeroVisible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(HeroVisible, ShrinksFromItsLowerEdge) {
    EXPECT_DOUBLE_EQ(dashboard_layout::heroVisible(450, GetParam().offset), GetParam().visible);
}

// The offset comes off 450 and the result stays within 0 and 450: 900 gives 0, not -450, and -30
// does not stretch it to 480.
INSTANTIATE_TEST_SUITE_P(Cases, HeroVisible,
                         ::testing::Values(VisibleCase{"top", 0, 450}, VisibleCase{"by_100", 100, 350},
                                           VisibleCase{"at_450_gone", 450, 0}, VisibleCase{"beyond_gone", 900, 0},
                                           VisibleCase{"overscroll_whole", -30, 450}),
                         [](const ::testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

struct QuickCase {
    const char* name;
    double width;
    double textPixels;
    int columns;
};

void PrintTo(const QuickCase& c, std::ostream* os) { *os << c.name; }

class QuickColumns : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickColumns, ByWidthAndTextSize) {
    EXPECT_EQ(dashboard_layout::quickActionColumns(GetParam().width, GetParam().textPixels), GetParam().columns);
}

// The rows sit on both sides of each change: 339 to 340, 849 to 850, and text 22 to 22.5, where
// even a width of 1200 falls to one column.
INSTANTIATE_TEST_SUITE_P(Cases, QuickColumns,
                         ::testing::Values(QuickCase{"w339", 339, 16, 1}, QuickCase{"w340", 340, 16, 2},
                                           QuickCase{"w849", 849, 16, 2}, QuickCase{"w850", 850, 16, 4},
                                           QuickCase{"large_text_wide", 1200, 22.5, 1},
                                           QuickCase{"text_22_still_grid", 1200, 22, 4}),
                         [](const ::testing::TestParamInfo<QuickCase>& info) { return std::string(info.param.name); });

TEST(DashboardLayout, HeroButtonAndWidthsNeverNegative) {
    EXPECT_DOUBLE_EQ(dashboard_layout::heroButtonWidth(400), 230);
    EXPECT_DOUBLE_EQ(dashboard_layout::heroButtonWidth(159), 159);
    EXPECT_FALSE(dashboard_layout::heroButtonHasArrow(159));
    EXPECT_TRUE(dashboard_layout::heroButtonHasArrow(160));
    EXPECT_DOUBLE_EQ(dashboard_layout::heroTextWidth(100, 200), 0);
    EXPECT_DOUBLE_EQ(dashboard_layout::quickActionWidth(20, 4), 0);
    // (850 - 36) / 4 is 203.5. The same sum for a width of 20 would be -4, where the line above
    // expects 0.
    EXPECT_DOUBLE_EQ(dashboard_layout::quickActionWidth(850, 4), (850 - 36) / 4.0);
    EXPECT_DOUBLE_EQ(dashboard_layout::knowledgeChartHeight(1.0), 124);
}

}  // namespace
