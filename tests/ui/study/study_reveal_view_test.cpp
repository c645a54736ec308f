#include "support/child_test_run.h"
#include "support/counting_library_store.h"
#include "support/fake_media_host.h"
#include "support/picture_builder.h"
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "ui/cards/bounded_image.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/answer_switcher.h"
#include "ui/study/study_page.h"
#include "ui/study/verdict_buttons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Cards with a picture on both sides: question, answer and verdicts together are taller than the window.
SkribDocument revealPictureDeck() {
    const SharedBytes picture(pictures::encoded(pictures::gradient(1600, 1200), "PNG"));
    SkribDocument deck;
    deck.id = QStringLiteral("deck-pictures");
    deck.title = QStringLiteral("Anatomija");
    for (const char* id : {"a", "b"}) {
        SkribCard card;
        card.id = QString::fromLatin1(id);
        card.question.text = QStringLiteral("Koja je ovo kost?");
        card.question.image = picture;
        card.question.mime = QStringLiteral("image/png");
        card.answer.text = QStringLiteral("Bedrena kost");
        card.answer.image = picture;
        card.answer.mime = QStringLiteral("image/png");
        deck.cards.append(card);
    }
    return deck;
}

std::string revealRectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

struct RevealCase {
    const char* name;
    QSize window;
    bool reducedMotion;
};
void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }

// A study page on a page stack filling a window of the case's size, with time moving only when the
// test says so.
class StudyRevealViewTest : public UiTest, public ::testing::WithParamInterface<RevealCase> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        settings.setDisableAnimations(GetParam().reducedMotion);
        PlatformSettings::setCurrent(&settings);
        win = window(GetParam().window.width(), GetParam().window.height());
        stack = pageStackIn(win.get());
        page = new StudyPage(store, revealPictureDeck(), std::nullopt, false);
        stack->push(page);
        settle(1000);
    }
    void TearDown() override {
        win.reset();
        PlatformSettings::setCurrent(nullptr);
        UiTest::TearDown();
    }

    void settle(int ms) {
        pumpEvents();
        driver.advanceInFrames(ms);
        pumpEvents();
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(page, name); }
    // Waits until every picture of the page is decoded, so heights and pixels are final.
    void waitForPictures() {
        ASSERT_TRUE(pumpUntil([&] {
            for (const BoundedImage* picture : page->findChildren<BoundedImage*>())
                if (!picture->isReady()) return false;
            return true;
        }));
        settle(50);
    }
    // Where a widget lies in the question list's viewport, the part of the page on screen.
    QRect inView(const QWidget* w) const {
        const auto* list = find<QScrollArea>(page, "study-question-list");
        return QRect(w->mapTo(list->viewport(), QPoint()), w->size());
    }
    QRect view() const { return find<QScrollArea>(page, "study-question-list")->viewport()->rect(); }

    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    CountingLibraryStore store;
    std::unique_ptr<QWidget> win;
    PageStack* stack = nullptr;
    StudyPage* page = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Windows, StudyRevealViewTest,
                         ::testing::Values(RevealCase{"w1280x720", QSize(1280, 720), false},
                                           RevealCase{"minimum480x560", QSize(480, 560), false},
                                           RevealCase{"w1280x720reduced", QSize(1280, 720), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the answer is shown, the question's picture leaves room for the button that shows it: the
// button stands whole on screen without scrolling, with the question's text above it. Where there
// is room, the picture keeps a side's full height.
class StudyQuestionPictureTest : public UiTest {};

TEST_F(StudyQuestionPictureTest, TheRevealButtonStandsWholeInViewUnderAPictureQuestion) {
    struct Case {
        const char* name;
        QSize window;
        QString question;
        bool fullPicture;  // room for the picture at a side's full height
    };
    const QString fourLines = QStringLiteral(
        "Koja je ovo kost? Pogledaj njezin oblik i zglobove na oba kraja, pa se prisjeti latinskog imena i "
        "mjesta u kosturu prije nego što otkriješ odgovor. Ime napiši na papir, a zatim ga usporedi s "
        "odgovorom.");
    const Case cases[] = {
        {"usual window, four lines", QSize(1280, 720), fourLines, false},
        {"usual window, one line", QSize(1280, 720), QStringLiteral("Koja je ovo kost?"), true},
        {"smallest window", QSize(480, 560), QStringLiteral("Koja je ovo kost?"), false},
        {"tall window", QSize(1280, 1000), fourLines, true},
    };
    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    PlatformSettings::setCurrent(&settings);
    CountingLibraryStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkribDocument deck = revealPictureDeck();
        deck.cards[0].question.text = c.question;
        auto win = std::make_unique<QWidget>();
        win->resize(c.window);
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        PageStack* stack = pageStackIn(win.get());
        auto* page = new StudyPage(store, deck, std::nullopt, false);
        stack->push(page);
        ASSERT_TRUE(pumpUntil([&] {
            const auto* picture = page->findChild<BoundedImage*>("side-picture");
            return picture && picture->isReady();
        }));
        pumpEvents();
        driver.advanceInFrames(1000);
        pumpEvents();

        const auto* list = page->findChild<QScrollArea*>("study-question-list");
        ASSERT_NE(list, nullptr);
        const auto inView = [&](const QWidget* w) { return QRect(w->mapTo(list->viewport(), QPoint()), w->size()); };
        const QRect view = list->viewport()->rect();
        auto* reveal = page->findChild<QPushButton*>("study-reveal");
        auto* text = page->findChild<QWidget*>("side-text");
        auto* picture = page->findChild<QWidget*>("side-picture");
        ASSERT_TRUE(reveal && text && picture);
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(view.contains(inView(reveal))) << "at " << revealRectText(inView(reveal)) << " in " << revealRectText(view);
        EXPECT_TRUE(view.contains(inView(text)));
        if (c.fullPicture) EXPECT_EQ(picture->height(), 260);
        else EXPECT_GE(picture->height(), 48);
        EXPECT_TRUE(saveScreenshot(win->grab().toImage(),
                                   QStringLiteral("study-question-picture-") + QString::fromLatin1(c.name).replace(' ', '-').remove(',')));
    }
    PlatformSettings::setCurrent(nullptr);
}

TEST_P(StudyRevealViewTest, TheKeyboardRevealBringsTheVerdictsIntoViewAndFocusesKnown) {
    waitForPictures();
    QPushButton* reveal = button("study-reveal");
    ASSERT_NE(reveal, nullptr);
    reveal->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reveal, Qt::Key_Space);
    settle(600);
    waitForPictures();

    QPushButton* known = button("study-known");
    QPushButton* again = button("study-again");
    ASSERT_NE(known, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(view().contains(inView(known))) << "ZNAM at " << revealRectText(inView(known)) << " in " << revealRectText(view());
    EXPECT_TRUE(view().contains(inView(again))) << "PONOVI at " << revealRectText(inView(again)) << " in " << revealRectText(view());
    EXPECT_EQ(QApplication::focusWidget(), known);
    if (GetParam().window == QSize(1280, 720) && !GetParam().reducedMotion) {
        EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("study-reveal-pictures")));
    }

    // Space on the focused verdict answers; the next card's reveal takes the focus.
    QTest::keyClick(known, Qt::Key_Space);
    settle(1000);
    ASSERT_NE(page->cardBlock(), nullptr);
    EXPECT_EQ(page->cardBlock()->objectName(), "study-card-b-1");
    EXPECT_EQ(QApplication::focusWidget(), button("study-reveal"));
}

// ---- A question with a clip, three lines and a picture ----

// The heaviest question before its answer: the clip's play control (its duration comes a moment
// later, a line more), three lines of text at the smallest window and a picture.
SkribDocument clipQuestionDeck() {
    SkribDocument deck = revealPictureDeck();
    SkribCard& card = deck.cards[0];
    card.question.text = QStringLiteral(
        "Koja je ovo kost? Pogledaj njezin oblik i zglobove na oba kraja, pa se prisjeti njezina imena.");
    card.question.audio = SharedBytes(FakeMediaHost::wav(4000));
    card.question.audioType = QStringLiteral("audio/wav");
    return deck;
}

// Set in the child runs below, as "WIDTHxHEIGHT": the window that the child opens on its display.
constexpr const char* fitWindowVariable = "SKRIB_STUDY_FIT_WINDOW";

// Opens the deck's study page in a window of `size` logical pixels and checks that "Prikaži
// odgovor" stands whole in the question list's viewport once the card stands in place, and again
// once the clip's duration has added its line; the list scrolls at most what stands above the card.
void expectRevealWholeInView(QSize size, const QString& shot) {
    FakeMediaHost& host = FakeMediaHost::instance();
    host.reset();
    host.holdProcessing = true;
    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    PlatformSettings::setCurrent(&settings);
    CountingLibraryStore store;
    auto win = std::make_unique<QWidget>();
    win->resize(size);
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    auto* layout = new QVBoxLayout(win.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new PageStack(win.get());
    layout->addWidget(stack);
    stack->setRoot(new QWidget());
    stack->show();
    auto* page = new StudyPage(store, clipQuestionDeck(), std::nullopt, false);
    stack->push(page);
    ASSERT_TRUE(pumpUntil([&] {
        const auto* picture = page->findChild<BoundedImage*>("side-picture");
        return picture && picture->isReady();
    }));
    const auto* list = page->findChild<QScrollArea*>("study-question-list");
    auto* reveal = page->findChild<QPushButton*>("study-reveal");
    auto* motion = page->findChild<QWidget*>("study-card-motion");
    auto* duration = page->findChild<QLabel*>("audio-duration");
    ASSERT_TRUE(list && reveal && motion && duration);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        pumpEvents();
        driver.advanceInFrames(1000);
        pumpEvents();
        const QRect view = list->viewport()->rect();
        const QRect button(reveal->mapTo(list->viewport(), QPoint()), reveal->size());
        EXPECT_TRUE(view.contains(button)) << "Prikaži odgovor at " << revealRectText(button) << " in "
                                           << revealRectText(view) << " of a window of " << size.width() << "x"
                                           << size.height() << " at " << win->devicePixelRatio();
        // Only what stands above the card leaves the view, never the card's own top.
        EXPECT_GE(motion->mapTo(list->viewport(), QPoint()).y(), 0);
    };
    check("the card in place");
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), shot + QStringLiteral("-before-duration")));
    ASSERT_TRUE(pumpUntil([&] { return !host.held.isEmpty(); }));
    host.answerAll();
    ASSERT_TRUE(pumpUntil([&] { return duration->isVisible(); }));
    check("with the clip's duration");
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), shot));
    win.reset();
    PlatformSettings::setCurrent(nullptr);
    host.reset();
}

class StudyRevealFitTest : public UiTest {};

TEST_F(StudyRevealFitTest, TheRevealStandsWholeUnderAClipThreeLinesAndAPicture) {
    for (const QSize size : {QSize(480, 560), QSize(1280, 720)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        expectRevealWholeInView(size, QStringLiteral("study-reveal-fit"));
    }
}

// Runs only in the child processes below, on their displays.
TEST_F(StudyRevealFitTest, OnTheDisplayOfThisRun) {
    const QStringList size = qEnvironmentVariable(fitWindowVariable).split(QLatin1Char('x'));
    if (size.size() != 2) GTEST_SKIP() << "run by the tests below";
    expectRevealWholeInView(QSize(size[0].toInt(), size[1].toInt()),
                            QStringLiteral("study-reveal-fit-dpr%1").arg(qApp->devicePixelRatio()));
}

struct DisplayCase {
    const char* name;
    int logicalDpi;  // of the offscreen screen; above 96, Qt scales the window by logicalDpi / 96
    QSize screen;    // in device pixels
    QSize window;    // in logical pixels
};
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class StudyRevealDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

INSTANTIATE_TEST_SUITE_P(
    Displays, StudyRevealDisplayTest,
    // A 1280 x 800 screen at 144 DPI: a window of 1276 x 776 device pixels is 851 x 517 logical ones.
    ::testing::Values(DisplayCase{"dpi144window1276x776", 144, QSize(1280, 800), QSize(851, 517)},
                      DisplayCase{"dpi120minimum", 120, QSize(1280, 800), QSize(480, 560)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyRevealDisplayTest, TheRevealStandsWholeInViewAtTheScreensDpi) {
    const DisplayCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QJsonObject screen{{"name", "study-fit"}, {"x", 0}, {"y", 0}, {"width", c.screen.width()},
                             {"height", c.screen.height()}, {"logicalDpi", c.logicalDpi}, {"logicalBaseDpi", 96},
                             {"dpr", 1}};
    const QJsonObject config{{"synchronousWindowSystemEvents", false}, {"screens", QJsonArray{screen}}};
    QFile file(dir.filePath("screens.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(fitWindowVariable, QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The platform given on the command line wins over the one the test main sets.
    child.start(QCoreApplication::applicationFilePath(),
                {"-platform", "offscreen:configfile=" + file.fileName(),
                 "--gtest_filter=StudyRevealFitTest.OnTheDisplayOfThisRun"});
    expectChildTestPassed(child);
}

}  // namespace
