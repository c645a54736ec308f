/*
 * Pins the brain artwork to fixed numbers: 233 circles and two connection outlines, with their
 * colours, radii, positions and bounds. The tests look at the same circles from two sides, the raw
 * records in BrainArtworkData and the finished shapes from brainCircles(), and a circle has the
 * same index in both. BrainSvgPainter::colorTargets() is read by that index too, so the order of
 * the circles is part of what is checked. Small helpers walk the path elements to count subpaths,
 * lines and curves.
 */
#include "ui/study/brain_artwork.h"
#include "ui/study/brain_artwork_data.h"
#include "ui/study/brain_svg_painter.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// One colour of the artwork: the index of the first circle that has it, how many circles share it,
// and the colour it drifts to. The first row says that 0xFFF8AA8E appears first at circle 0, is
// used by 4 circles and drifts to 0xFFFBD2C0. A row whose two colours are equal describes circles
// that keep their colour.
struct ColourRow {
    QRgb colour;
    int firstIndex;
    int circles;
    QRgb driftsTo;
};

// The artwork's colours in their order of first occurrence.
const std::vector<ColourRow> colourTable = {
    {0xFFF8AA8E, 0, 4, 0xFFFBD2C0},   {0xFFF05B40, 1, 5, 0xFFEC1E24},   {0xFFFBD2C0, 2, 3, 0xFFF8AA8E},
    {0xFFEC1E24, 3, 16, 0xFFF48366},  {0xFFF48366, 4, 8, 0xFFEC1E24},   {0xFFDE75FF, 25, 2, 0xFFEFBAFF},
    {0xFFE697FF, 26, 2, 0xFFEFBAFF},  {0xFFEFBAFF, 29, 1, 0xFFDE75FF},  {0xFFFFD899, 30, 1, 0xFFFFD899},
    {0xFFFFB133, 31, 1, 0xFFFF9D00},  {0xFF009904, 32, 7, 0xFF00CC05},  {0xFF00CC05, 33, 7, 0xFF009904},
    {0xFF33D637, 34, 7, 0xFF66E069},  {0xFF99EB9B, 35, 4, 0xFF66E069},  {0xFF006603, 36, 13, 0xFF009904},
    {0xFFCCF5CD, 42, 2, 0xFF99EB9B},  {0xFF66E069, 48, 1, 0xFF99EB9B},  {0xFFD966B4, 61, 7, 0xFFCC339B},
    {0xFFCC339B, 62, 8, 0xFFD966B4},  {0xFFE599CD, 63, 6, 0xFFF2CCE6},  {0xFFBF0082, 64, 10, 0xFF8F0062},
    {0xFFF2CCE6, 71, 3, 0xFFE599CD},  {0xFF8F0062, 79, 19, 0xFFBF0082}, {0xFF003FBC, 85, 7, 0xFF002F8D},
    {0xFF668CD7, 86, 4, 0xFF3365C9},  {0xFF99B2E4, 87, 3, 0xFFCCD9F2},  {0xFFCCD9F2, 88, 2, 0xFF99B2E4},
    {0xFF3365C9, 90, 7, 0xFF668CD7},  {0xFF002F8D, 96, 7, 0xFF003FBC},  {0xFFA13EBF, 120, 9, 0xFFA13EBF},
    {0xFFFF9D00, 121, 8, 0xFFFFB133}, {0xFF69D9F7, 122, 13, 0xFF91E5F9}, {0xFF00205E, 131, 5, 0xFF002F8D},
    {0xFF58595B, 189, 9, 0xFF58595B}, {0xFF8CDCFA, 209, 8, 0xFFCFF6FF}, {0xFFC5F4FF, 211, 6, 0xFF8CDCFA},
    {0xFF91E5F9, 214, 4, 0xFFCFF6FF}, {0xFFCFF6FF, 216, 4, 0xFF8CDCFA},
};

// Each subpath opens with one move element, so counting those counts the subpaths; an empty path
// gives 0.
int subpathCount(const QPainterPath& path) {
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i) n += path.elementAt(i).isMoveTo();
    return n;
}

// Lines and cubic curves of the subpath that starts at element `start`; `end` is where it stops.
struct Segments {
    // `end` is the index of the next move element, or the element count after the last subpath, so
    // it can serve as the next `start`.
    int lines = 0, cubics = 0, end = 0;
    QPointF first, last;
};
// Walks from the element after `start` up to the next move. QPainterPath stores a cubic as three
// elements, of which only the first answers isCurveTo, so a curve counts once. `last` is
// overwritten at each element, control points included, and ends up on the final end point.
Segments segmentsFrom(const QPainterPath& path, int start) {
    Segments s;
    s.first = path.elementAt(start);
    int i = start + 1;
    for (; i < path.elementCount() && !path.elementAt(i).isMoveTo(); ++i) {
        if (path.elementAt(i).isLineTo()) ++s.lines;
        if (path.elementAt(i).isCurveTo()) ++s.cubics;
        s.last = path.elementAt(i);
    }
    s.end = i;
    return s;
}

void expectPoint(QPointF actual, double x, double y, const char* what) {
    EXPECT_NEAR(actual.x(), x, 1e-9) << what;
    EXPECT_NEAR(actual.y(), y, 1e-9) << what;
}

TEST(BrainArtworkTest, ListsHoldTheFixedCounts) {
    EXPECT_EQ(brainCircles().size(), 233u);
    EXPECT_EQ(brainConnections().size(), 2u);
    // Built once: every caller shares the same lists.
    EXPECT_EQ(&brainCircles(), &brainCircles());
}

TEST(BrainArtworkTest, ColoursFollowTheTableInOrderCountsAndDrift) {
    const auto& circles = brainCircles();
    std::vector<QRgb> order;
    std::map<QRgb, int> counts, first;
    for (int i = 0; i < int(circles.size()); ++i) {
        const QRgb c = circles[std::size_t(i)].color();
        EXPECT_EQ(qAlpha(c), 255) << i;
        // The test for a first sighting has to come before the increment below, which enters the
        // colour in the map.
        if (!counts.count(c)) {
            order.push_back(c);
            first[c] = i;
        }
        ++counts[c];
    }
    // A fatal check, because the loop below indexes `order` by the table's rows.
    ASSERT_EQ(order.size(), colourTable.size());
    int total = 0;
    for (std::size_t k = 0; k < colourTable.size(); ++k) {
        const ColourRow& row = colourTable[k];
        EXPECT_EQ(order[k], row.colour) << "colour " << k;
        EXPECT_EQ(first[row.colour], row.firstIndex) << std::hex << row.colour;
        EXPECT_EQ(counts[row.colour], row.circles) << std::hex << row.colour;
        // Targets are stored per circle, so the first circle of each colour stands for its row.
        EXPECT_EQ(BrainSvgPainter::colorTargets()[std::size_t(row.firstIndex)], row.driftsTo) << std::hex << row.colour;
        total += row.circles;
    }
    EXPECT_EQ(total, 233);

    int drifting = 0;
    for (std::size_t i = 0; i < circles.size(); ++i) drifting += BrainSvgPainter::colorTargets()[i] != circles[i].color();
    // Three colours drift to themselves, with 1, 9 and 9 circles, which leaves 233 - 19 = 214.
    EXPECT_EQ(drifting, 214);
}

TEST(BrainArtworkTest, RadiiTakeTheFixedValues) {
    // Radius value (or the pair "7.08 or 7.09" by its lower value) -> circles.
    const std::vector<std::pair<std::vector<double>, int>> expected = {
        {{4.14}, 99}, {{4.25}, 1}, {{5.67}, 3}, {{7.08, 7.09}, 17}, {{7.33, 7.34}, 57}, {{8.5}, 8},
        {{9.92}, 17}, {{11.34}, 15}, {{12.75, 12.76}, 8}, {{14.17}, 6}, {{15.59}, 2}};
    std::vector<int> found(expected.size(), 0);
    for (int i = 0; i < BrainArtworkData::circleCount; ++i) {
        const auto& record = BrainArtworkData::circles[i];
        // An oval's record holds its radius at index 2. The others hold 13 points as x, y pairs:
        // value 0 is the x of the start at the right edge, value 12 the x after two curves at the
        // left edge, and half their distance is the radius.
        const double r = record.oval ? record.values[2] : (record.values[0] - record.values[12]) / 2;
        bool matched = false;
        // Half of a two-decimal width can fall midway between hundredths: 7.085 is within 0.0051
        // of both 7.08 and 7.09. The `matched` flag keeps such a circle from being counted twice.
        for (std::size_t k = 0; k < expected.size(); ++k)
            for (double v : expected[k].first)
                if (!matched && std::abs(r - v) < 0.0051) {
                    ++found[k];
                    matched = true;
                }
        EXPECT_TRUE(matched) << "circle " << i << " has radius " << r;
    }
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(found[k], expected[k].second) << expected[k].first[0];
}

TEST(BrainArtworkTest, CirclesAreFourCurvesOrOvals) {
    const auto& circles = brainCircles();
    for (int i = 0; i < int(circles.size()); ++i) {
        const auto& record = BrainArtworkData::circles[i];
        // Exactly two circles are ovals, and their records are laid out differently, so the point
        // checks below skip them.
        EXPECT_EQ(record.oval, i == 139 || i == 159) << i;
        if (record.oval) continue;
        const QPainterPath& path = circles[std::size_t(i)].path();
        // One move and four cubics of three elements each make 1 + 4 * 3 = 13; the curves begin at
        // elements 1, 4, 7 and 10.
        ASSERT_EQ(path.elementCount(), 13) << i;
        ASSERT_TRUE(path.elementAt(0).isMoveTo());
        for (int e = 1; e < 13; e += 3) EXPECT_TRUE(path.elementAt(e).isCurveTo()) << i;
        EXPECT_EQ(QPointF(path.elementAt(12)), QPointF(path.elementAt(0))) << i;
        // Control distance over radius: the quarter-circle constant at two decimals.
        const double r = (record.values[0] - record.values[12]) / 2;
        // For circle 0 this is 36.61 - 33.48 = 3.13, against 0.5523 * 5.67 = 3.1315.
        const double k = record.values[4] - (record.values[0] - r);  // (cx + k) of the second control, less cx
        EXPECT_NEAR(k, 0.5523 * r, 0.0101) << i;
        // Every stored number has at most two decimals; the tolerance only absorbs binary
        // rounding.
        for (int v = 0; v < 26; ++v) EXPECT_NEAR(record.values[v] * 100, std::round(record.values[v] * 100), 1e-6) << i;
    }
}

TEST(BrainArtworkTest, FixedRowsAndOuterCircles) {
    const auto& circles = brainCircles();
    struct Row {
        int index;
        double cx, cy, r;
    };
    for (const Row& row : {Row{0, 33.48, 229.34, 5.67}, Row{124, 438.34, 203.88, 15.59},
                           Row{139, 289.09378409, 474.80017072, 11.34}, Row{147, 7.34, 250.48, 7.33},
                           Row{155, 394.33, 12.76, 12.75}, Row{159, 600.15222479, 68.43400987, 7.33},
                           Row{165, 747.24, 321.0, 14.17}, Row{196, 512.11, 616.33, 7.34},
                           Row{232, 643.27, 167.55, 4.14}}) {
        const auto& circle = circles[std::size_t(row.index)];
        EXPECT_NEAR(circle.center().x(), row.cx, 1e-6) << row.index;
        EXPECT_NEAR(circle.center().y(), row.cy, 1e-6) << row.index;
        // The table's radii are rounded to hundredths, hence a wider tolerance than for the
        // centres.
        EXPECT_NEAR(circle.path().boundingRect().width() / 2, row.r, 0.006) << row.index;
    }
    EXPECT_EQ(circles[0].color(), 0xFFF8AA8Eu);
    EXPECT_EQ(circles[124].color(), 0xFF8F0062u);
    EXPECT_EQ(circles[139].color(), 0xFF8F0062u);
    EXPECT_EQ(circles[159].color(), 0xFF69D9F7u);
    EXPECT_EQ(circles[232].color(), 0xFF69D9F7u);
    const QPainterPath& zero = circles[0].path();
    // The outline starts at the right edge, 33.48 + 5.67 = 39.15, and its first curve ends at the
    // top, 229.34 - 5.67 = 223.67, with y growing downwards.
    expectPoint(zero.elementAt(0), 39.15, 229.34, "start of circle 0");
    expectPoint(zero.elementAt(1), 39.15, 226.21, "first control of circle 0");
    expectPoint(zero.elementAt(2), 36.61, 223.67, "second control of circle 0");
    expectPoint(zero.elementAt(3), 33.48, 223.67, "end of the first curve of circle 0");
}

TEST(BrainArtworkTest, CirclesSpanExactlyTheFrame) {
    QRectF bounds;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& circle : brainCircles()) {
        // A null rectangle marks the first circle, whose bounds start the union.
        bounds = bounds.isNull() ? circle.path().boundingRect() : bounds.united(circle.path().boundingRect());
        minX = std::min(minX, circle.center().x());
        maxX = std::max(maxX, circle.center().x());
        minY = std::min(minY, circle.center().y());
        maxY = std::max(maxY, circle.center().y());
    }
    // The four edges come from circles listed in the test above: 147 on the left (7.34 - 7.33),
    // 155 at the top (12.76 - 12.75), 165 on the right (747.24 + 14.17) and 196 at the bottom
    // (616.33 + 7.34).
    EXPECT_NEAR(bounds.left(), 0.01, 1e-9);
    EXPECT_NEAR(bounds.top(), 0.01, 1e-9);
    EXPECT_NEAR(bounds.right(), 761.41, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 623.67, 1e-9);
    EXPECT_NEAR(minX, 7.34, 1e-9);
    EXPECT_NEAR(maxX, 747.24, 1e-9);
    EXPECT_NEAR(minY, 12.76, 1e-9);
    EXPECT_NEAR(maxY, 616.33, 1e-9);
}

TEST(BrainArtworkTest, ConnectionsAreGreyOutlinesOfTheFixedShape) {
    const auto& connections = brainConnections();
    for (const auto& c : connections) {
        EXPECT_EQ(c.color(), 0xFFBBBDBFu);
        EXPECT_EQ(c.path().fillRule(), Qt::WindingFill);
    }

    const QPainterPath& left = connections[0].path();
    ASSERT_EQ(subpathCount(left), 1);
    const Segments a = segmentsFrom(left, 0);
    EXPECT_EQ(a.lines, 193);
    EXPECT_EQ(a.cubics, 0);
    // The outline returns to its starting point by an explicit line, which is among the 193.
    EXPECT_EQ(a.last, a.first);
    const double starts[][2] = {{88.64, 203.46}, {88.58, 177.66}, {65.51, 147.19}, {63.92, 148.4},
                                {86.58, 178.33}, {86.58, 202.76}, {22.12, 195.55}};
    for (int i = 0; i < 7; ++i) expectPoint(left.elementAt(i), starts[i][0], starts[i][1], "start of network 0");
    const QRectF lb = left.boundingRect();
    EXPECT_NEAR(lb.left(), 7.21, 1e-9);
    EXPECT_NEAR(lb.right(), 513.05, 1e-9);
    EXPECT_NEAR(lb.top(), 68.34, 1e-9);
    EXPECT_NEAR(lb.bottom(), 616.68, 1e-9);

    const QPainterPath& right = connections[1].path();
    ASSERT_EQ(subpathCount(right), 2);
    const Segments b = segmentsFrom(right, 0);
    EXPECT_EQ(b.lines, 372);
    EXPECT_EQ(b.cubics, 15);
    expectPoint(b.first, 600.38, 166.67, "start of network 1");
    // The first subpath takes 1 + 372 + 15 * 3 = 418 elements, so the small outline starts at
    // element 418.
    const Segments c = segmentsFrom(right, b.end);
    EXPECT_EQ(c.lines, 14);
    EXPECT_EQ(c.cubics, 0);
    expectPoint(c.first, 487.15, 396.13, "start of the small outline");
    const QRectF rb = right.boundingRect();
    EXPECT_NEAR(rb.left(), 214.2, 1e-9);
    EXPECT_NEAR(rb.right(), 748.05, 1e-9);
    EXPECT_NEAR(rb.top(), 12.53, 1e-9);
    EXPECT_NEAR(rb.bottom(), 613.22, 1e-9);
}

}  // namespace
