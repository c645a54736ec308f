#include "ui/home/home_test_support.h"

#include "support/child_test_run.h"
#include "ui/home/dashboard_pieces.h"
#include "ui/home/hero_overlay.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/library/deck_viewport.h"
#include "ui/shell/platform_settings.h"

#include <QProcess>
#include <QScrollArea>

namespace {

// Set in the test process started below: the desktop's font DPI is read when the application starts.
constexpr const char* largeTextChildVariable = "SKRIB_LARGE_TEXT_CHILD";

class LargeTextLayoutsTest : public HomeScreenTest<> {};

// Runs only in the child process, on a desktop whose font DPI is 144 (16-pixel text drawn 24 tall).
TEST_F(LargeTextLayoutsTest, FollowTheDesktopsFontDpi) {
    if (!qEnvironmentVariableIsSet(largeTextChildVariable)) GTEST_SKIP() << "run by the test below, at 144 DPI";
    EXPECT_DOUBLE_EQ(PlatformSettings::current()->textScaleFactor(), 1.5);

    store->save(deck(QStringLiteral("d-1"), QStringLiteral("Biologija"))).waitForFinished();
    showHome(1280, 720);
    home->controller().select(0);
    pumpEvents();
    QWidget* homePage = home->tabScroll(0)->widget();
    // The hero band of a content area 600 or more wide: 450 + 290 x (24 / 16 - 1).
    auto* hero = home->findChild<HeroOverlay*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_DOUBLE_EQ(hero->heroHeight(), 595);
    // The quick actions stand in one column, however wide the page.
    auto* grid = homePage->findChild<dashboard::QuickActionGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 1);
    // One row of standard deck cards is 860 tall.
    auto* decks = homePage->findChild<DeckViewport*>();
    ASSERT_NE(decks, nullptr);
    EXPECT_EQ(decks->height(), 860);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("home-large-text")));

    // The introduction's top bar: 24 + twice the size 14-pixel text is drawn at.
    IntroductionScreen introduction([] { return QtFuture::makeReadyFuture(); }, true);
    EXPECT_EQ(introduction.topBarHeight(), 66);
}

TEST(LargeTextLayouts, SwitchAtTheDesktopsFontDpi) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(largeTextChildVariable, QStringLiteral("1"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    // Qt would otherwise turn the font DPI into a device pixel ratio of 1.5 and scale the whole
    // window, layouts and text alike; the text then fits the ordinary layouts.
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LargeTextLayoutsTest.FollowTheDesktopsFontDpi"});
    expectChildTestPassed(child);
}

}  // namespace
