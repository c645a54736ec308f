#include "picture_gaps.h"

#include <gtest/gtest.h>

// Found by argument-dependent lookup, so beside the type.
void PrintTo(const PictureGap& g, std::ostream* os) { *os << "[" << g.top << ", " << g.bottom << ")"; }

namespace {

QList<QRectF> line(double top, double bottom) { return {QRectF(100, top, 50, bottom - top), QRectF(200, top + 2, 40, 10)}; }

TEST(PictureGaps, NoneBelow200Rows) {
    EXPECT_TRUE(pictureGaps(199, {}).isEmpty());
    EXPECT_EQ(pictureGaps(200, {}), (QList<PictureGap>{{10, 190}}));
}

TEST(PictureGaps, EmptyPageTriesTheBandInsideTheMargins) {
    EXPECT_EQ(pictureGaps(2000, {}), (QList<PictureGap>{{100, 1900}}));
    EXPECT_EQ(pictureGaps(2000, {{}}), (QList<PictureGap>{{100, 1900}})) << "a line without words adds nothing";
}

TEST(PictureGaps, OneLineSplitsThePageAroundItsPaddedBand) {
    // H 1000: pad 6, margin 50, limit 950, smallest gap 110.
    EXPECT_EQ(pictureGaps(1000, {line(400, 430)}), (QList<PictureGap>{{50, 394}, {436, 950}}));
    // H 2000: pad 12, margin 100, limit 1900, smallest gap 220.
    EXPECT_EQ(pictureGaps(2000, {line(1000, 1030)}), (QList<PictureGap>{{100, 988}, {1042, 1900}}));
}

TEST(PictureGaps, GapsBelowTheSmallestHeightAreSkipped) {
    // H 800: pad 6, margin 40, limit 760, smallest gap 100.
    EXPECT_EQ(pictureGaps(800, {line(145, 160), line(300, 320)}), (QList<PictureGap>{{166, 294}, {326, 760}}))
        << "the 40..139 gap is 99 rows";
    EXPECT_EQ(pictureGaps(800, {line(146, 160)}), (QList<PictureGap>{{40, 140}, {166, 760}}));
}

TEST(PictureGaps, TouchingBandsMergeAndLinesInTheMarginsAreIgnored) {
    // Bands [254, 306) and [306, 356) touch: one band, so no gap between them.
    EXPECT_EQ(pictureGaps(1000, {line(312, 350), line(260, 300)}), (QList<PictureGap>{{50, 254}, {356, 950}}));
    // A line in the top margin and one below the limit leave the cursor where it is.
    EXPECT_EQ(pictureGaps(1000, {line(10, 30), line(960, 990)}), (QList<PictureGap>{{50, 950}}));
    // A line at the very top starts its band at row 0.
    EXPECT_EQ(pictureGaps(1000, {line(4, 80)}), (QList<PictureGap>{{86, 950}}));
}

}  // namespace
