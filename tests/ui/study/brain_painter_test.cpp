/*
 * Tests how the brain artwork is painted and animated. The first tests call the painter's static
 * functions for pulse, hue, colour drift and fit directly. The render tests set an AnimationClock
 * to chosen times, paint into images and compare the pixels. The last ones show a BrainPicture,
 * advance the clock through a StepAnimationDriver and count or record paint events, so they have
 * to get the first paints out of the way before they measure.
 */
#include "support/step_animation_driver.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/study/brain_artwork.h"
#include "ui/study/brain_picture.h"
#include "ui/study/brain_svg_painter.h"

#include <algorithm>
#include <cstdlib>

#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Paints onto white at the image's size unless a canvas is given. A default QSizeF is invalid and
// selects the image size, whereas QSizeF(0, 100) is valid though empty and reaches the painter
// unchanged.
QImage render(const BrainSvgPainter& painter, QSize size, QSizeF canvas = {}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, canvas.isValid() ? canvas : QSizeF(size));
    return image;
}

// The folder is created here because QImage::save does not create missing directories.
QString outputPath(const QString& name) {
    const QString folder = QStringLiteral(SKRIB_BUILD_DIR "/test-output/study");
    QDir().mkpath(folder);
    return folder + "/" + name;
}

TEST(BrainPainterTest, PulseSpeedAndPhaseOfTheFirstCircles) {
    // The second numbers are phases in 65536ths of a turn, each 27017 after the one before,
    // wrapping at 65536: 65095 + 27017 - 65536 = 26576.
    const std::pair<int, int> expected[] = {{8, 11061}, {16, 38078}, {11, 65095}, {9, 26576}, {17, 53593}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(BrainSvgPainter::pulseSpeed(i), expected[i].first) << i;
        EXPECT_DOUBLE_EQ(BrainSvgPainter::pulsePhase(i), expected[i].second / 65536.0) << i;
    }
}

TEST(BrainPainterTest, HueDistanceWrapsAroundTheCircle) {
    // The plain difference is 340 degrees, but the shorter way round is 20. Half a turn, 180, is
    // the largest distance possible.
    EXPECT_DOUBLE_EQ(BrainSvgPainter::hueDistance(350, 10), 20);
    EXPECT_DOUBLE_EQ(BrainSvgPainter::hueDistance(10, 190), 180);
    EXPECT_DOUBLE_EQ(BrainSvgPainter::hueDistance(40, 10), 30);
}

TEST(BrainPainterTest, DriftTargetsOfNamedColours) {
    const auto& circles = brainCircles();
    // Looks up the target through the first circle of that colour. The fallback of 0 is fully
    // transparent and so matches none of the opaque colours expected below.
    auto targetOf = [&](QRgb colour) {
        for (std::size_t i = 0; i < circles.size(); ++i)
            if (circles[i].color() == colour) return BrainSvgPainter::colorTargets()[i];
        return QRgb(0);
    };
    EXPECT_EQ(targetOf(0xFF8F0062), 0xFFBF0082u);
    EXPECT_EQ(targetOf(0xFFBF0082), 0xFF8F0062u);
    EXPECT_EQ(targetOf(0xFFEC1E24), 0xFFF48366u);
    EXPECT_EQ(targetOf(0xFF009904), 0xFF00CC05u);  // 0xFF006603 is as far, and comes later
    EXPECT_EQ(targetOf(0xFF58595B), 0xFF58595Bu);
    EXPECT_EQ(targetOf(0xFFA13EBF), 0xFFA13EBFu);
    EXPECT_EQ(targetOf(0xFFFFD899), 0xFFFFD899u);
}

TEST(BrainPainterTest, ColourSwingsBetweenOwnAndTarget) {
    // Circle 0 drifts from 0xFFF8AA8E toward 0xFFFBD2C0; its colour at t = 0 is set by its place.
    const QPointF c = brainCircles()[0].center();
    // The place shifts the phase by up to 0.2 of a cycle across and 0.15 down. For circle 0 that
    // is about 0.064 of a cycle, giving a mix near 0.04 and a green near 171.6 between 170 and
    // 210.
    const double mix = 0.5 - 0.5 * std::cos(2 * M_PI * (c.x() / 761.41 * 0.2 + c.y() / 623.67 * 0.15));
    const QColor at0 = BrainSvgPainter::circleColor(0, 0.0);
    // The tolerance is finer than one 8-bit step, 1/255 or about 0.0039, so a colour rounded to
    // whole steps could miss it.
    EXPECT_NEAR(at0.greenF(), (0xAA + (0xD2 - 0xAA) * mix) / 255.0, 1e-3);
    // Same colour a whole cycle later; a still circle keeps its colour at any time.
    EXPECT_EQ(BrainSvgPainter::circleColor(0, 1.0), at0);
    const auto& circles = brainCircles();
    for (std::size_t i = 0; i < circles.size(); ++i) {
        if (circles[i].color() == 0xFF58595B) {
            EXPECT_EQ(BrainSvgPainter::circleColor(int(i), 0.37).rgba(), 0xFF58595Bu);
        }
    }
}

// A canvas with the scale and top-left offset expected for it. The artwork of 761.41 x 623.67 has
// a margin of 24 on each side, so it fits at scale 1 in 809.41 x 671.67. On a canvas twice as wide
// the height still limits the scale to 1, and the offset is (1618.82 - 761.41) / 2 = 428.705.
struct FitCase {
    const char* name;
    QSizeF canvas;
    double scale;
    QPointF offset;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class BrainFitTest : public ::testing::TestWithParam<FitCase> {};
INSTANTIATE_TEST_SUITE_P(Canvases, BrainFitTest,
                         ::testing::Values(FitCase{"fitBox", {809.41, 671.67}, 1.0, {24, 24}},
                                           FitCase{"twiceTheBox", {1618.82, 1343.34}, 2.0, {48, 48}},
                                           FitCase{"twiceAsWide", {1618.82, 671.67}, 1.0, {428.705, 24}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BrainFitTest, ScalesToFitAndCentres) {
    EXPECT_NEAR(BrainSvgPainter::scaleFor(GetParam().canvas), GetParam().scale, 1e-12);
    EXPECT_NEAR(BrainSvgPainter::offsetFor(GetParam().canvas).x(), GetParam().offset.x(), 1e-9);
    EXPECT_NEAR(BrainSvgPainter::offsetFor(GetParam().canvas).y(), GetParam().offset.y(), 1e-9);
}

class BrainRenderTest : public ::testing::Test {
protected:
    // Declared before the clock, so the driver is constructed first and destroyed last.
    StepAnimationDriver driver;
    AnimationClock clock{60000};
};

TEST_F(BrainRenderTest, EmptyCanvasDrawsNothing) {
    const QImage image = render(BrainSvgPainter(&clock, true), QSize(100, 100), QSizeF(0, 100));
    QImage white(100, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

TEST_F(BrainRenderTest, MovesOnlyWhileAnimatedAndACycleLooksTheSame) {
    const QSize size(640, 360);
    clock.setCurrentTime(0);
    const QImage still0 = render(BrainSvgPainter(&clock, false), size);
    const QImage moving0 = render(BrainSvgPainter(&clock, true), size);
    clock.setCurrentTime(1234);
    const QImage still1 = render(BrainSvgPainter(&clock, false), size);
    const QImage moving1 = render(BrainSvgPainter(&clock, true), size);
    // Without animation the clock's time must have no influence on the picture.
    EXPECT_EQ(still0, still1);
    EXPECT_NE(moving0, moving1);
    EXPECT_NE(still1, moving1);
    // The end has to look like the start, or a repeating clock would show a jump at each restart.
    clock.setCurrentTime(60000);  // the clock's value is 1 at its end
    EXPECT_EQ(render(BrainSvgPainter(&clock, true), size), moving0);

    // For looking at: the still picture and one moment of the motion, at 1280 x 720.
    clock.setCurrentTime(0);
    EXPECT_TRUE(render(BrainSvgPainter(&clock, false), QSize(1280, 720)).save(outputPath("brain.png")));
    clock.setCurrentTime(700);
    EXPECT_TRUE(render(BrainSvgPainter(&clock, true), QSize(1280, 720)).save(outputPath("brain_moving.png")));
}

// The artwork drawn shape by shape, as the painter would without keeping anything between frames.
QImage renderDirectly(QSize size, QPointF shift) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The shift is taken off the canvas, so scale and offset are computed for the area that
    // remains right of and below it.
    const double s = BrainSvgPainter::scaleFor(QSizeF(size) - QSizeF(shift.x(), shift.y()));
    // The translation comes before the scaling; the other way round, the offset itself would be
    // scaled.
    p.translate(shift + BrainSvgPainter::offsetFor(QSizeF(size) - QSizeF(shift.x(), shift.y())));
    p.scale(s, s);
    // The connections go first so that the circles cover them.
    for (const auto& part : brainConnections()) p.fillPath(part.path(), QColor::fromRgba(part.color()));
    for (const auto& part : brainCircles()) p.fillPath(part.path(), QColor::fromRgba(part.color()));
    return image;
}

// Returns the largest gap in a single red, green or blue channel, from 0 to 255. Alpha is ignored,
// and b must be at least as large as a.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

TEST_F(BrainRenderTest, TheKeptNetworkLayerPaintsWhatTheShapesPaint) {
    // Sizes and sub-pixel shifts change what is kept; each picture matches the shapes drawn anew.
    for (const auto& [size, shift] : {std::pair{QSize(640, 360), QPointF(0, 0)}, std::pair{QSize(500, 420), QPointF(0.5, 0.25)},
                                      std::pair{QSize(640, 360), QPointF(3, 7)}}) {
        QImage kept(size, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::white);
        QPainter p(&kept);
        p.translate(shift);
        BrainSvgPainter(&clock, false).paint(p, QSizeF(size) - QSizeF(shift.x(), shift.y()));
        // Painting must be finished before the image is read.
        p.end();
        // Up to two levels per channel are allowed for rounding when a layer is blended instead of
        // the shapes.
        EXPECT_LE(largestDifference(kept, renderDirectly(size, shift)), 2) << size.width() << " " << shift.x();
    }
}

TEST_F(BrainRenderTest, RepaintRule) {
    AnimationClock other(60000);
    const BrainSvgPainter painter(&clock, true);
    // Each case differs from `painter` in at most one thing: nothing, then the clock, then the
    // animate flag.
    EXPECT_FALSE(BrainSvgPainter(&clock, true).shouldRepaint(painter));
    EXPECT_TRUE(BrainSvgPainter(&other, true).shouldRepaint(painter));
    EXPECT_TRUE(BrainSvgPainter(&clock, false).shouldRepaint(painter));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false passes the event on, so the widget still paints.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(BrainRenderTest, PictureRepaintsOnTicksOnlyWhileAnimated) {
    clock.setRepeating(true);
    BrainPicture picture(&clock, false);
    picture.resize(400, 330);
    picture.show();
    // The paint that comes with showing the window has to be over before the counter is installed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
    PaintCounter counter;
    picture.installEventFilter(&counter);
    clock.startFromZero();
    driver.advanceInFrames(160);
    EXPECT_EQ(counter.paints, 0);
    picture.setAnimate(true);
    // Lets a repaint caused by the switch itself happen, so that after the reset only ticks are
    // counted.
    QCoreApplication::processEvents();
    counter.paints = 0;
    driver.advanceInFrames(160);
    // With a tick every 16 ms, 160 ms hold 10 ticks, and painting on every second one gives 5.
    EXPECT_GE(counter.paints, 5);
    // The frame is centred in the box and keeps its shape.
    EXPECT_NEAR(picture.pictureRect().width() / picture.pictureRect().height(), 761.41 / 623.67, 1e-9);
    EXPECT_NEAR(picture.pictureRect().center().x(), 200, 1e-9);
}

// Records what a widget is asked to paint.
class PaintRegions : public QObject {
public:
    QList<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
        // The cast is valid because an event of type Paint is a QPaintEvent.
        if (e->type() == QEvent::Paint) regions << static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(BrainRenderTest, MotionRepaintsTheArtworkAboutThirtyTimesASecond) {
    clock.setRepeating(true);
    BrainPicture picture(&clock, true);
    picture.resize(1000, 330);  // wider than the artwork: the sides stay as they are
    picture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
    clock.startFromZero();
    driver.advanceInFrames(100);
    PaintRegions painted;
    picture.installEventFilter(&painted);
    driver.advanceInFrames(1000);  // 62 ticks of the clock
    EXPECT_GE(painted.regions.size(), 25);
    // Half of the 62 ticks is 31; the lower bound leaves room for a few frames that are merged or
    // dropped.
    EXPECT_LE(painted.regions.size(), 31);
    // The margin of 24 units at the current scale: the height limits it to 330 / 671.67, about
    // 0.491, so the band is about 11.8 pixels. Repaints may reach into it but not beyond.
    const double band = 24 * BrainSvgPainter::scaleFor(QSizeF(picture.size()));
    const QRect artwork = picture.pictureRect().adjusted(-band, -band, band, band).toAlignedRect().adjusted(-1, -1, 1, 1);
    EXPECT_LT(artwork.width(), 500);
    for (const QRegion& region : std::as_const(painted.regions))
        EXPECT_TRUE(artwork.contains(region.boundingRect())) << region.boundingRect().x() << " " << region.boundingRect().width();

    // Started again: the first frame of the new run is painted at once.
    painted.regions.clear();
    clock.startFromZero();
    // A single tick, so the restarted run may not wait for a second one before it paints.
    driver.advance(16);
    EXPECT_FALSE(painted.regions.isEmpty());
}

}  // namespace
