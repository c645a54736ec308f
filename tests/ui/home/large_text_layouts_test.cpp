#include "ui/home/home_test_support.h"

#include "support/child_test_run.h"
#include "ui/home/dashboard_pieces.h"
#include "ui/home/hero_overlay.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/library/deck_viewport.h"
#include "ui/shell/platform_settings.h"

#include "support/picture_builder.h"
#include "support/window_fit.h"
#include "ui/cards/bounded_image.h"

#include <QAbstractAnimation>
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
    home->controller().select(Destination::Home);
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

// ---- Pictures that leave room for what follows them, with text at 150 % ----

// Runs only in the child process started below, at 144 DPI.
TEST_F(LargeTextLayoutsTest, PicturesLeaveRoomForTheirTextsAndButtons) {
    if (!qEnvironmentVariableIsSet(largeTextChildVariable)) GTEST_SKIP() << "run by the test below, at 144 DPI";
    SkribDocument d = deck(QStringLiteral("d-picture"), QStringLiteral("Anatomija"));
    d.cards[0].question.text = QStringLiteral("Koja je ovo kost?");
    d.cards[0].question.image = SharedBytes(pictures::encoded(pictures::gradient(1600, 1200), "PNG"));
    d.cards[0].question.mime = QStringLiteral("image/png");
    store->save(d).waitForFinished();
    showHome(1280, 720);
    const auto inView = [](const QScrollArea* area, const QWidget* w) {
        return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
    };

    // The introduction's first page shows its title below the brain picture.
    home->showIntroductionAgain();
    IntroductionScreen* introduction = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (introduction = win->findChild<IntroductionScreen*>()) && introduction->isVisible(); }));
    pumpEvents();
    auto* firstPage = qobject_cast<QScrollArea*>(win->findChild<QWidget*>("introduction-content-0")->parentWidget()->parentWidget());
    ASSERT_NE(firstPage, nullptr);
    EXPECT_TRUE(inView(firstPage, win->findChild<QWidget*>("introduction-title-0")));
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("introduction-large-text")));
    const QPointer<IntroductionScreen> shown(introduction);
    introduction->complete();
    ASSERT_TRUE(pumpUntil([&] { return !shown || !shown->isVisible(); }));

    // The study page shows "Prikaži odgovor" whole under a question's picture.
    home->study(d);
    ASSERT_TRUE(pumpUntil([&] {
        auto* picture = win->findChild<BoundedImage*>(QStringLiteral("side-picture"));
        auto* card = win->findChild<QWidget*>("study-card-motion");
        return picture && picture->isReady() && card && card->parentWidget() &&
               card->parentWidget()->rect().contains(card->geometry());
    }));
    // Once the card has risen into place.
    ASSERT_TRUE(pumpUntil([&] {
        auto* movement = win->findChild<QAbstractAnimation*>(QStringLiteral("study-movement"));
        return movement && movement->state() == QAbstractAnimation::Stopped;
    }));
    pumpEvents();
    auto* list = win->findChild<QScrollArea*>(QStringLiteral("study-question-list"));
    auto* reveal = win->findChild<QPushButton*>(QStringLiteral("study-reveal"));
    ASSERT_TRUE(list && reveal);
    EXPECT_TRUE(inView(list, reveal));
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("study-picture-large-text")));
    const QStringList faults = window_fit::faults(win.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(LargeTextLayouts, PicturesLeaveRoomAtTheDesktopsFontDpi) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(largeTextChildVariable, QStringLiteral("1"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LargeTextLayoutsTest.PicturesLeaveRoomForTheirTextsAndButtons"});
    expectChildTestPassed(child);
}

}  // namespace
