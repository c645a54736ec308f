#include "ui/home/home_test_support.h"

#include "ui/home/hero_overlay.h"
#include "ui/home/learning_hero.h"
#include "ui/shell/assets.h"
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

}  // namespace
