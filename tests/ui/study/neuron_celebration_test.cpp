/*
 * Tests the growing neuron tree and the celebration widget that plays it over a finished page. The
 * tree tests cover pure functions: palettes, growth curve, orientation and the seeded node list.
 * The widget tests share a fixture in which a page button, a fade animation and a clock owned by
 * the page sit in one window, and a step driver moves time by exact amounts. They follow the
 * overlay from activation to its end and check when it covers the page, holds back its clock and
 * takes its clicks.
 */
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/animation/ticker_switch.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/neuron_celebration.h"
#include "ui/study/neuron_tree.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(NeuronTreeTest, PalettesComeFromTheArtwork) {
    ASSERT_EQ(neuronPalette().size(), 37u);
    EXPECT_EQ(neuronPalette()[0], 0xFFF8AA8Eu);
    // This dark grey must not be among the colours, or a node could be drawn in it.
    EXPECT_EQ(std::count(neuronPalette().begin(), neuronPalette().end(), 0xFF58595Bu), 0);
    ASSERT_EQ(neuronSoftPalette().size(), 37u);
    // 0xF8AA8E moved 35 % toward white: F8 -> FA, AA -> C8, 8E -> B6.
    EXPECT_EQ(neuronSoftPalette()[0], 0xFFFAC8B6u);
}

TEST(NeuronTreeTest, GrowthCurveAndOrientation) {
    // Growth peaks at the middle of the input range and is back to 0 at its end. Inputs outside 0
    // to 1 give 0, so callers may pass times before the start or after the end.
    const std::pair<double, double> growth[] = {{-1, 0}, {0, 0}, {0.25, 0.5}, {0.5, 1}, {1, 0}, {2, 0}};
    for (auto [x, y] : growth) EXPECT_DOUBLE_EQ(neuronGrowthAt(x), y) << x;
    const QPointF p(0.2, 0.9);
    EXPECT_EQ(orientNeuron(p, NeuronDirection::bottomToTop), QPointF(0.2, 0.9));
    EXPECT_EQ(orientNeuron(p, NeuronDirection::topToBottom), QPointF(0.2, 1 - 0.9));
    // The horizontal directions swap the axes. For leftToRight the old y is also mirrored, so a
    // point at y = 1 lands on the left edge at x = 0; rightToLeft puts it at x = 1.
    EXPECT_EQ(orientNeuron(p, NeuronDirection::leftToRight), QPointF(1 - 0.9, 0.2));
    EXPECT_EQ(orientNeuron(p, NeuronDirection::rightToLeft), QPointF(0.9, 0.2));
    EXPECT_EQ(toString(NeuronDirection::leftToRight), "NeuronDirection.leftToRight");
}

TEST(NeuronTreeTest, TreesKeepTheirShapeForEverySeed) {
    for (std::int64_t seed : {0LL, 1LL, 42LL, 0x7ffffffeLL}) {
        const auto nodes = generateNeurons(seed);
        EXPECT_EQ(nodes, generateNeurons(seed)) << seed;
        ASSERT_EQ(nodes.size(), 21u);
        EXPECT_FALSE(nodes[0].parent.has_value());
        EXPECT_EQ(nodes[0].linkStart, 0);
        EXPECT_EQ(nodes[0].arrival, 0);
        double last = 0;
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            ASSERT_TRUE(nodes[i].parent.has_value()) << i;
            // Parents come earlier in the list than their children, so one forward pass can rely
            // on the parent being done already.
            EXPECT_LT(*nodes[i].parent, int(i));
            EXPECT_LT(nodes[i].linkStart, nodes[i].arrival);
            EXPECT_LT(nodes[i].arrival, nodes[i].fullSizeAt);
            // A child starts only once its parent is full grown.
            EXPECT_GT(nodes[i].linkStart, nodes[std::size_t(*nodes[i].parent)].fullSizeAt);
            last = std::max(last, nodes[i].fullSizeAt);
            EXPECT_NE(std::find(neuronSoftPalette().begin(), neuronSoftPalette().end(), nodes[i].color),
                      neuronSoftPalette().end());
        }
        // The last node is full grown at the same moment for each tested seed, so the timing of
        // the whole tree does not depend on its random shape.
        EXPECT_DOUBLE_EQ(last, 0.88);
    }
    EXPECT_NE(generateNeurons(1), generateNeurons(2));
}

class NeuronCelebrationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        PlatformSettings::setCurrent(&settings);
        win = window(600, 500);
        fade = new QVariantAnimation(win.get());
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(250);
        page = new QPushButton(QStringLiteral("stranica"));
        QObject::connect(page, &QPushButton::clicked, [this] { ++clicks; });
        pageClock = new AnimationClock(10000, page);
        // Ties the clock to the page's ticker state, which lets a test see whether the celebration
        // holds the page's animations still.
        pageClock->setTickerOwner(page);
        celebration = new NeuronCelebration(page, fade, win.get());
        celebration->setGeometry(win->rect());
        celebration->show();
    }
    void TearDown() override {
        // The window owns the fade and the celebration, so it goes while the settings they may
        // read are still current.
        win.reset();
        PlatformSettings::setCurrent(nullptr);
        UiTest::TearDown();
    }
    QWidget* overlay() const { return celebration->findChild<QWidget*>("neuron-celebration"); }
    bool overlayShown() const { return overlay() && overlay()->isVisible(); }
    // A click where the user would click: on whatever widget is on top there.
    void clickPage() {
        const QPoint at(300, 250);
        QWidget* target = win->childAt(at);
        // A failed ASSERT leaves just this helper, not the calling test, so the click count
        // checked afterwards has to catch it too.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(win.get(), at));
    }

    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    std::unique_ptr<QWidget> win;
    QVariantAnimation* fade = nullptr;
    QPushButton* page = nullptr;
    AnimationClock* pageClock = nullptr;
    NeuronCelebration* celebration = nullptr;
    int clicks = 0;
};

TEST_F(NeuronCelebrationTest, TimelineOfOneCelebration) {
    pageClock->startFromZero();
    celebration->setActive(true);
    EXPECT_TRUE(celebration->playing());
    EXPECT_TRUE(overlayShown());
    EXPECT_DOUBLE_EQ(celebration->overlayOpacity(), 1);

    // The tree plays for 1300 ms, 650 growing and 650 retracting. 325 / 650 gives progress 0.5 on
    // the way out, and at 975 ms (975 - 650) / 650 gives 0.5 again, so only the retracting flag
    // tells the halves apart.
    driver.advance(325);
    ASSERT_TRUE(celebration->treePainter().has_value());
    EXPECT_DOUBLE_EQ(celebration->treePainter()->progress(), 0.5);
    EXPECT_FALSE(celebration->treePainter()->retracting());
    driver.advance(650);  // 975 ms
    ASSERT_TRUE(celebration->treePainter().has_value());
    EXPECT_TRUE(celebration->treePainter()->retracting());
    EXPECT_DOUBLE_EQ(celebration->treePainter()->progress(), 0.5);
    // The page's own clocks stand still under the tree.
    EXPECT_DOUBLE_EQ(pageClock->progress(), 0.0);

    driver.advance(325);  // 1300 ms: plain white
    EXPECT_FALSE(celebration->treePainter().has_value());
    EXPECT_DOUBLE_EQ(celebration->overlayOpacity(), 1);
    driver.advance(80);  // 1380 ms: the page's animations run while the white fades
    // The white holds for 80 ms after the tree and then fades for 350 ms: 175 / 350 leaves an
    // opacity of 0.5, and 1300 + 80 + 350 makes the end at 1730 ms.
    driver.advance(175);
    EXPECT_NEAR(celebration->overlayOpacity(), 0.5, 1e-9);
    EXPECT_GT(pageClock->progress(), 0.0);
    driver.advance(175);  // 1730 ms
    EXPECT_FALSE(celebration->playing());
    EXPECT_FALSE(overlayShown());
    clickPage();
    EXPECT_EQ(clicks, 1);
}

TEST_F(NeuronCelebrationTest, PlaysOncePerActivation) {
    celebration->setActive(true);
    // 1800 ms is past the 1730 ms a whole celebration takes.
    driver.advanceInFrames(1800, 50);
    EXPECT_FALSE(celebration->playing());
    celebration->setActive(true);  // still the same activation
    EXPECT_FALSE(celebration->playing());
    // Going inactive is what arms the next play; setting active again without it changes nothing.
    celebration->setActive(false);
    celebration->setActive(true);
    EXPECT_TRUE(celebration->playing());
}

TEST_F(NeuronCelebrationTest, ReducedMotionConsumesTheActivation) {
    settings.setAccessibleNavigation(true);
    celebration->setActive(true);
    EXPECT_FALSE(celebration->playing());
    // The skipped celebration counts as handled, so turning motion back on later must not start it
    // late.
    EXPECT_TRUE(celebration->handled());
    EXPECT_FALSE(overlayShown());
    settings.setAccessibleNavigation(false);
    EXPECT_FALSE(celebration->playing());
}

TEST_F(NeuronCelebrationTest, SwitchedOffTickersConsumeTheActivation) {
    TickerSwitch::setEnabled(win.get(), false);
    celebration->setActive(true);
    EXPECT_FALSE(celebration->playing());
    TickerSwitch::setEnabled(win.get(), true);
    EXPECT_FALSE(celebration->playing());
    EXPECT_TRUE(celebration->handled());
}

TEST_F(NeuronCelebrationTest, DeactivatingStopsAtOnce) {
    celebration->setActive(true);
    driver.advance(300);
    celebration->setActive(false);
    EXPECT_FALSE(celebration->playing());
    EXPECT_FALSE(celebration->treePainter().has_value());
    EXPECT_FALSE(overlayShown());
    // Stopping keeps the elapsed time as it was, and further driver steps must not move it.
    const double stoppedAt = celebration->elapsedMs();
    driver.advance(300);
    EXPECT_DOUBLE_EQ(celebration->elapsedMs(), stoppedAt);
}

TEST_F(NeuronCelebrationTest, FadeAloneCoversAndBlocksThePage) {
    // Setting the time moves the fade's value without starting it, so the overlay is shown by the
    // fade alone, with no celebration active.
    fade->setCurrentTime(250);
    EXPECT_TRUE(overlayShown());
    EXPECT_DOUBLE_EQ(celebration->overlayOpacity(), 1);
    // The overlay is the topmost widget at this point and takes the click, so the page's counter
    // stays at 0.
    clickPage();
    EXPECT_EQ(clicks, 0);
    fade->setCurrentTime(0);
    EXPECT_FALSE(overlayShown());
    clickPage();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
