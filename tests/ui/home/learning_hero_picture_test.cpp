#include "ui/home/home_test_support.h"

#include "ui/home/hero_overlay.h"
#include "ui/home/learning_hero.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/theme.h"

namespace {

class LearningHeroPictureTest : public HomeScreenTest<> {};

TEST_F(LearningHeroPictureTest, TheHeroShowsItsPictureOfNeuronsInTheBrandsBlue) {
    showHome(1280, 720);
    home->controller().select(Destination::Home);
    pumpEvents();
    auto* hero = home->findChild<HeroOverlay*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->isVisible());
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("home-hero")));

    const QImage picture = Assets::image(LearningHero::backgroundAsset);
    ASSERT_FALSE(picture.isNull()) << "no " << LearningHero::backgroundAsset.toStdString();
    // A wide band that covers the hero at every width it takes.
    EXPECT_GE(picture.width(), 2 * 1056);
    EXPECT_GE(double(picture.width()) / picture.height(), 1056.0 / 450);
    // Mostly the brand's blue: the average colour is a blue near the theme's primary.
    const QImage small = picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QColor mean = small.pixelColor(0, 0);
    const QColor primary = Theme::scheme().primary;
    EXPECT_GT(mean.blue(), mean.red() + 60);
    EXPECT_LT(std::abs(mean.hue() - primary.hue()), 15) << mean.name().toStdString();
}

// The hero's first background is made on a worker: it shows the same pixels as one the paint made
// itself, centred when wide and held at the right edge otherwise.
TEST_F(LearningHeroPictureTest, AFirstBackgroundMadeOnAWorkerLooksAsOneMadeByThePaint) {
    for (const QSize size : {QSize(1046, 450), QSize(480, 420)}) {
        SCOPED_TRACE(size.width());
        LearningHero first({}, testMascots()[0]);
        first.mascot()->hide();  // the picture alone is compared
        first.resize(size);
        first.show();  // prefetched from its first resize on
        const bool wide = first.isWide();
        ASSERT_TRUE(LearningHero::isBackgroundPrefetched(size, wide));
        const QImage prefetched = first.grab().toImage();
        EXPECT_FALSE(LearningHero::isBackgroundPrefetched(size, wide)) << "taken by the paint";

        LearningHero later({}, testMascots()[0]);
        later.mascot()->hide();
        later.resize(size - QSize(30, 30));
        later.show();
        static_cast<void>(later.grab());  // its first background, at another size
        later.resize(size);               // then made by the paint from the picture it decoded
        const QImage painted = later.grab().toImage();
        ASSERT_EQ(prefetched.size(), painted.size());
        EXPECT_TRUE(prefetched == painted);
    }
}

// The home screen's prefetch starts the background at the size the hero is laid out at, so its first
// paint finds it made.
TEST_F(LearningHeroPictureTest, TheHomeScreensPrefetchHasTheHerosSize) {
    for (const int width : {1280, 1100, 900, 480}) {
        SCOPED_TRACE(width);
        showHome(width, 720);
        home->controller().select(Destination::Home);
        pumpEvents();
        auto* overlay = home->findChild<HeroOverlay*>();
        ASSERT_NE(overlay, nullptr);
        LearningHero* hero = overlay->hero();
        const QSize pixels = (QSizeF(hero->size()) * hero->devicePixelRatioF()).toSize();
        ASSERT_FALSE(LearningHero::isBackgroundPrefetched(pixels, hero->isWide()));
        Home::prefetchFirstFrame(testMascots(), width, hero->devicePixelRatioF());
        EXPECT_TRUE(LearningHero::isBackgroundPrefetched(pixels, hero->isWide()))
            << pixels.width() << " x " << pixels.height();
        win.reset();
        pumpEvents();
    }
}

}  // namespace
