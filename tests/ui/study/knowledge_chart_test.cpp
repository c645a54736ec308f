/*
 * Tests the knowledge chart in three layers: the points computed from a run history, the painter
 * that turns them into pixels, and the widget with its title, message and accessible texts. Small
 * builders make recorded and unrecorded runs and wrap them in a session, so a test states just
 * card counts and first-pass misses. The drawing tests also save their images under the build
 * directory for looking at by eye.
 */
#include "support/ui_test_support.h"
#include "ui/study/knowledge_chart.h"
#include "ui/study/knowledge_chart_painter.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A run of `total` cards with `unknown` not known on the first pass.
StudyRun run(int total, int unknown) {
    // The rounds hold how many cards were open at each pass: run(10, 4) gives {10, 4, 0}, and
    // run(5, 0) gives {5, 0} because a second pass is added only when something was missed.
    QList<int> rounds{total};
    if (unknown > 0) rounds.append(unknown);
    rounds.append(0);
    return StudyRun(UtcTime::fromMillis(1700000000000), total, total + unknown, rounds, false);
}
// Has the same rounds as a run with nothing missed. Just the last argument differs, and it must
// keep such a run from being plotted as a perfect 0.
StudyRun unrecorded(int total) { return StudyRun(UtcTime::fromMillis(1700000000000), total, total, {total, 0}, true); }

StudySession sessionWith(int total, QList<StudyRun> history) {
    QStringList remaining;
    for (int i = 0; i < total; ++i) remaining << QStringLiteral("c%1").arg(i);
    return StudySession(QStringLiteral("deck"), QStringLiteral("rev"), total, remaining, std::move(history));
}

TEST(KnowledgeChartDataTest, PointsPerRun) {
    // A single run sits in the middle at x = 0.5, and 4 missed of 10 gives y = 0.4.
    const KnowledgeChartData one({run(10, 4)}, 10);
    ASSERT_EQ(one.points().size(), 1u);
    EXPECT_EQ(*one.points()[0], QPointF(0.5, 0.4));

    // All points share one scale, the largest card count seen. The last run therefore gives 2 / 10
    // = 0.2 and not 2 / 8 = 0.25, and the unrecorded run keeps its place on the x axis without a
    // value.
    const KnowledgeChartData three({run(10, 5), unrecorded(10), run(8, 2)}, 8);
    EXPECT_EQ(three.maxY(), 10);  // an earlier run had more cards than the deck has now
    const auto points = three.points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(*points[0], QPointF(0, 0.5));
    EXPECT_FALSE(points[1].has_value());
    EXPECT_EQ(*points[2], QPointF(1, 0.2));

    // With no runs and no cards the scale still ends at 1, so it never has zero height.
    EXPECT_EQ(KnowledgeChartData({}, 0).maxY(), 1);
    // A run known entirely on the first pass counts 0.
    EXPECT_EQ(*KnowledgeChartData({run(5, 0)}, 5).points()[0], QPointF(0.5, 0));
}

TEST(KnowledgeChartPainterTest, GridTicksAndDots) {
    // The grid has 0, the half rounded up and the maximum: 7 gives 3.5, so 4. For 1 the half
    // rounds to the maximum itself and must not appear twice.
    EXPECT_EQ(KnowledgeChartPainter::gridValues(1), (QList<int>{0, 1}));
    EXPECT_EQ(KnowledgeChartPainter::gridValues(7), (QList<int>{0, 4, 7}));
    EXPECT_EQ(KnowledgeChartPainter::gridValues(10), (QList<int>{0, 5, 10}));
    // Up to five runs each get a tick; from six on just the first, the middle and the last remain,
    // so 6 gives 0, 3 and 5. Zero runs still give one tick.
    EXPECT_EQ(KnowledgeChartPainter::tickIndexes(0), (QList<qsizetype>{0}));
    EXPECT_EQ(KnowledgeChartPainter::tickIndexes(5), (QList<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_EQ(KnowledgeChartPainter::tickIndexes(6), (QList<qsizetype>{0, 3, 5}));
    EXPECT_EQ(KnowledgeChartPainter::tickIndexes(7), (QList<qsizetype>{0, 3, 6}));
    EXPECT_DOUBLE_EQ(KnowledgeChartPainter::dotRadius(80), 2.4);
    EXPECT_DOUBLE_EQ(KnowledgeChartPainter::dotRadius(81), 1.4);
}

QImage paintPlot(const KnowledgeChartPainter& painter, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A plain white ground lets the tests count painted pixels, and also prove that nothing was
    // painted.
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    return image;
}

TEST(KnowledgeChartPainterTest, DrawsTheLineOnlyWhereRunsAreRecorded) {
    auto data = std::make_shared<const KnowledgeChartData>(
        QList<StudyRun>{run(10, 8), run(10, 6), unrecorded(10), run(10, 2)}, 10);
    const QImage image = paintPlot(KnowledgeChartPainter(data, 1.0), QSize(400, 200));
    QDir().mkpath(QStringLiteral(SKRIB_BUILD_DIR "/test-output/study"));
    EXPECT_TRUE(image.save(QStringLiteral(SKRIB_BUILD_DIR "/test-output/study/knowledge_chart_gap.png")));
    const QColor blue(0x08, 0x7C, 0xB8);
    // Runs at x = 30, 149, 269 and 388: a line joins the first two; the third is not recorded, so
    // nothing is drawn from the second run to the last, which stands alone as a dot.
    EXPECT_GT(countNear(image, QRect(50, 0, 80, 200), blue, 60), 60);
    // Starts at x = 160 to stay clear of the second run's dot at 149, and ends before the last dot
    // at 388.
    EXPECT_EQ(countNear(image, QRect(160, 0, 200, 170), blue, 60), 0);
    EXPECT_GT(countNear(image, QRect(380, 0, 16, 170), blue, 60), 0);
    // Too small for its labels: nothing at all.
    const QImage tiny = paintPlot(KnowledgeChartPainter(data, 1.0), QSize(40, 20));
    EXPECT_EQ(countNear(tiny, tiny.rect(), Qt::white, 10), 40 * 20);
}

class KnowledgeChartTest : public UiTest {};

TEST_F(KnowledgeChartTest, NoRunsYet) {
    KnowledgeChart chart(sessionWith(10, {}), 148, false);
    EXPECT_EQ(chart.height(), 148);
    EXPECT_EQ(find<QLabel>(&chart, "knowledge-chart-title")->text(), "Graf znanja");
    auto* message = find<QLabel>(&chart, "knowledge-chart-message");
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), "Dovrši prvo ponavljanje za prikaz grafa.");
    EXPECT_EQ(chart.accessibleName(),
              "Graf znanja. Os Y: broj nepoznatih pitanja, od 0 do 10. Os X: redni broj ponavljanja, od 1 do 1. "
              "Još nema zabilježenih rezultata.");
}

TEST_F(KnowledgeChartTest, OnlyUnrecordedRuns) {
    KnowledgeChart chart(sessionWith(6, {unrecorded(6), unrecorded(6)}), 100, true);
    // Runs exist here but none has a usable count, so the message differs from the one for an
    // empty history. The x axis still counts both runs.
    EXPECT_EQ(find<QLabel>(&chart, "knowledge-chart-message")->text(), "Stariji rezultati nisu u cijelosti zabilježeni.");
    EXPECT_TRUE(chart.accessibleName().endsWith("od 1 do 2. Još nema zabilježenih rezultata."));
}

TEST_F(KnowledgeChartTest, SummaryNamesTheLastRun) {
    KnowledgeChart recorded(sessionWith(10, {run(10, 6), run(10, 3)}), 148, false);
    EXPECT_EQ(recorded.summary(), "Zabilježeno je 2 rezultata. Posljednje ponavljanje: 3 nepoznata pitanja.");
    EXPECT_TRUE(find<QLabel>(&recorded, "knowledge-chart-message")->isHidden());

    // The count covers recorded runs alone, so two runs give 1 result, while the last-run sentence
    // still speaks of the newest run, recorded or not.
    KnowledgeChart lastMissing(sessionWith(10, {run(10, 6), unrecorded(10)}), 148, false);
    EXPECT_EQ(lastMissing.summary(),
              "Zabilježeno je 1 rezultat. Posljednje ponavljanje: nije zabilježeno nepoznatih pitanja.");
}

TEST_F(KnowledgeChartTest, EveryRebuildRepaintsWithNewData) {
    KnowledgeChart chart(sessionWith(4, {run(4, 1)}), 100, true);
    const auto before = chart.data();
    chart.setSession(sessionWith(4, {run(4, 1), run(4, 0)}));
    // The new session must bring a new data object; changing the old one in place would fail here.
    EXPECT_NE(chart.data(), before);
    EXPECT_EQ(chart.data()->runs().size(), 2);
}

TEST_F(KnowledgeChartTest, RenderedForLooking) {
    QList<StudyRun> runs;
    for (int unknown : {9, 7, 8, 5, 4, 4, 2}) runs.append(run(12, unknown));
    // Puts the gap between the values 5 and 4, so the picture shows a broken line with several
    // runs on both sides.
    runs.insert(4, unrecorded(12));
    auto win = window(520, 200);
    auto* chart = new KnowledgeChart(sessionWith(12, runs), 148, false, win.get());
    chart->setGeometry(10, 10, 500, 148);
    chart->show();
    QDir().mkpath(QStringLiteral(SKRIB_BUILD_DIR "/test-output/study"));
    // The plot fills the height under the title and the gap.
    auto* plot = find<QWidget>(chart, "knowledge-chart-plot");
    auto* title = find<QWidget>(chart, "knowledge-chart-title");
    EXPECT_EQ(plot->geometry().bottom(), chart->height() - 1);
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below the
    // title and 4 is the gap.
    EXPECT_EQ(plot->geometry().top(), title->geometry().bottom() + 1 + 4);
    const QImage image = chart->grab().toImage();
    EXPECT_TRUE(image.save(QStringLiteral(SKRIB_BUILD_DIR "/test-output/study/knowledge_chart.png")));
    EXPECT_GT(countNear(image, image.rect(), QColor(0x08, 0x7C, 0xB8), 60), 100);
}

}  // namespace
