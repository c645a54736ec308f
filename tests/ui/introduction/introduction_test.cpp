/*
 * Drives the introduction through the clicks, keys, drags and resizes a user would make, and
 * checks its pages, its completion and its sheet of research sources. The fixture holds the
 * window, the settings and a counter; make() builds a screen that reads those settings and calls
 * back into the fixture when the introduction is finished. The callback counts first and then
 * returns whatever `reply` gives, so a test can hold a completion open or make it fail. Slides and
 * completions may end only after events have run, so tests that need the settled state either pump
 * events until then or switch animations off.
 */
#include "support/screenshot.h"
#include "support/ui_test_support.h"

#include "domain/format_error.h"
#include "ui/shell/axol_mascot.h"
#include "ui/study/brain_picture.h"
#include "ui/introduction/introduction_pager.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/platform_settings.h"
#include "ui/introduction/research_sheet.h"
#include "ui/shell/text_block.h"

#include <QDir>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// The helpers below all read `screen`, so make() has to run before any of them. Widgets are found
// by object name, which works only while a single screen stands in the window.
class IntroductionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(1280, 720);
        layout = new QVBoxLayout(win.get());
        // Without margins the screen fills the window exactly; the first-page test compares window
        // coordinates, such as the footer's distance from the bottom edge.
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        // The opener is static and outlives the test. A test's opener captures a local list by
        // reference, so it must be gone before the next test runs.
        ResearchSheet::setUrlOpener({});
        UiTest::TearDown();
    }

    // An introduction whose onComplete counts its calls and answers with `reply`.
    IntroductionScreen* make(bool allowBack) {
        screen = new IntroductionScreen(
            [this] {
                // Counted before the reply is asked for, so a reply that throws still counts as a
                // call.
                ++completions;
                // `reply` is looked up at each call, so a test may set or change it after make().
                return reply ? reply() : QtFuture::makeReadyFuture();
            },
            allowBack, nullptr, &settings);
        // The screen is made without a parent; adding it to the window's layout hands it to the
        // window, which then owns it.
        layout->addWidget(screen);
        // Lets the layout give the screen its geometry before a test reads sizes or clicks at
        // positions.
        QApplication::processEvents();
        return screen;
    }

    QPushButton* button(const char* name) const { return find<QPushButton>(screen, QString::fromLatin1(name)); }
    QString pageNumber() const { return find<QLabel>(screen, QStringLiteral("introduction-page-number"))->text(); }
    IntroductionPager* pager() const { return find<IntroductionPager>(screen, QStringLiteral("introduction-pager")); }
    bool brainMoving() const { return screen->brainMotion()->state() == QAbstractAnimation::Running; }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    [[nodiscard]] bool clickAndSettle(const char* name) {
        // The click only starts the slide. The wait ends when the pager is at rest, and its result
        // says whether that happened.
        click(name);
        return pumpUntil([&] { return !pager()->isSliding(); });
    }
    [[nodiscard]] bool completed() {
        // Also true when no completion was ever begun, so tests check `completions` as well.
        return pumpUntil([&] { return !screen->isCompleting(); });
    }

    std::unique_ptr<QWidget> win;
    QVBoxLayout* layout = nullptr;
    FixedPlatformSettings settings;
    IntroductionScreen* screen = nullptr;
    int completions = 0;
    // Left empty, it stands for a completion that succeeds at once.
    std::function<QFuture<void>()> reply;
};

TEST_F(IntroductionTest, NextWalksThroughTheFivePagesToStart) {
    make(false);
    const QList<IntroductionPage>& pages = introductionPages();
    ASSERT_EQ(pages.size(), 5);
    // The number shown counts from 1, while page() counts from 0: page 0 reads "1 od 5".
    EXPECT_EQ(pageNumber(), QStringLiteral("1 od 5"));
    EXPECT_EQ(button("introduction-next")->text(), QStringLiteral("Sljedeće"));
    EXPECT_FALSE(button("introduction-back")->isEnabled());
    EXPECT_EQ(find<TextBlock>(screen, "introduction-title-0")->text(), QStringLiteral("Poveži sorvilke"));

    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(clickAndSettle("introduction-next"));
        EXPECT_EQ(screen->page(), i);
        EXPECT_EQ(pageNumber(), QStringLiteral("%1 od 5").arg(i + 1));
        EXPECT_TRUE(button("introduction-back")->isEnabled());
        // The page in view is the one whose title the table gives.
        auto* title = find<TextBlock>(screen, QStringLiteral("introduction-title-%1").arg(i));
        EXPECT_EQ(title->text(), pages[i].title);
        EXPECT_TRUE(title->isVisible());
        // Measured in the pager's coordinates: 24 is the page's left margin, so a page that had
        // stopped partway through its slide would be off by the remaining distance.
        EXPECT_EQ(title->mapTo(pager(), QPoint(0, 0)).x(), 24) << i;
    }
    EXPECT_EQ(pageNumber(), QStringLiteral("5 od 5"));
    EXPECT_EQ(button("introduction-next")->text(), QStringLiteral("Započni"));
    EXPECT_EQ(completions, 0);

    // On the last page the same button finishes the introduction instead of moving on.
    click("introduction-next");
    EXPECT_EQ(completions, 1);
}

TEST_F(IntroductionTest, BackGoesOnePageBackAndShowsTheMascots) {
    // With animations off each click lands on its page at once, so the numbers can be read without
    // waiting.
    settings.setDisableAnimations(true);
    make(false);
    click("introduction-next");
    click("introduction-next");
    EXPECT_EQ(pageNumber(), QStringLiteral("3 od 5"));
    click("introduction-back");
    EXPECT_EQ(pageNumber(), QStringLiteral("2 od 5"));
    EXPECT_EQ(button("introduction-next")->text(), QStringLiteral("Sljedeće"));
    click("introduction-back");
    EXPECT_EQ(screen->page(), 0);
    EXPECT_FALSE(button("introduction-back")->isEnabled());

    // The empty first entry keeps the index equal to the page: page 0 shows the brain and is left
    // out of the loop.
    const QString assets[] = {{}, QStringLiteral("assets/images/Axol 4.png"), QStringLiteral("assets/images/Axol 9.png"),
                              QStringLiteral("assets/images/Axol 1.png"), QStringLiteral("assets/images/Axol 7.png")};
    for (int i = 1; i <= 4; ++i) {
        // Looked up while page 0 is in view, so the mascots of the later pages must already exist.
        auto* mascot = find<AxolMascot>(screen, QStringLiteral("introduction-axol-%1").arg(i));
        EXPECT_EQ(mascot->asset(), assets[i]);
    }
}

TEST_F(IntroductionTest, BackActionAtTheFirstStartFinishesLikeSkip) {
    make(false);
    QSignalSpy closing(screen, &IntroductionScreen::closeRequested);
    // False means that the screen is not to be closed by the caller; with allowBack off, going
    // back completes the introduction instead.
    EXPECT_FALSE(screen->requestBack());
    EXPECT_EQ(completions, 1);
    // Each completion has to end before the next is tried, since a screen that is still completing
    // ignores further requests.
    ASSERT_TRUE(completed());

    // The keyboard's back action on page 3, and "Preskoči uvod", do the same.
    settings.setDisableAnimations(true);
    // move() takes the zero-based index, so 2 is the page numbered 3.
    screen->move(2);
    QTest::keyClick(button("introduction-next"), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(completions, 2);
    ASSERT_TRUE(completed());
    click("introduction-skip");
    EXPECT_EQ(completions, 3);
    // All three ways out went through onComplete, and none asked for the screen to be closed.
    EXPECT_EQ(closing.size(), 0);
}

TEST_F(IntroductionTest, BackActionWhenShownAgainClosesWithoutCompleting) {
    make(true);
    QSignalSpy closing(screen, &IntroductionScreen::closeRequested);
    EXPECT_TRUE(screen->requestBack());
    QTest::keyClick(button("introduction-next"), Qt::Key_Left, Qt::AltModifier);
    // The spy saw both back actions, the direct call and Alt+Left, yet counts one signal: only one
    // of the two routes emits it.
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(completions, 0);
    // Finishing still goes through onComplete.
    click("introduction-skip");
    EXPECT_EQ(completions, 1);
}

TEST_F(IntroductionTest, WhileCompletingEveryButtonAndTheBackActionDoNothing) {
    // A shared pointer because std::function needs a callable that can be copied, and QPromise can
    // only be moved.
    auto promise = std::make_shared<QPromise<void>>();
    reply = [promise] {
        promise->start();
        return promise->future();
    };
    // Back is allowed here, so the false from requestBack() below can come only from the
    // completion under way.
    make(true);
    settings.setDisableAnimations(true);
    screen->move(3);
    click("introduction-skip");
    ASSERT_EQ(completions, 1);
    EXPECT_TRUE(screen->isCompleting());
    for (const char* name : {"introduction-skip", "introduction-back", "introduction-next"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
        // click() on a disabled button does nothing, so this covers the buttons alone. The direct
        // calls after the loop test that the screen itself refuses too.
        button(name)->click();
    }
    screen->complete();
    screen->move(1);
    EXPECT_FALSE(screen->requestBack());
    EXPECT_EQ(completions, 1);
    // Still the page set before the completion began: move(1) was ignored.
    EXPECT_EQ(screen->page(), 3);

    // Ends the held completion; the screen learns of it while completed() pumps events, and then
    // enables its buttons again.
    promise->finish();
    ASSERT_TRUE(completed());
    for (const char* name : {"introduction-skip", "introduction-back", "introduction-next"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
}

TEST_F(IntroductionTest, FailedCompletionIsShownAndTheScreenStaysUsable) {
    struct Case {
        const char* name;
        std::function<QFuture<void>()> reply;
        QString expected;
    };
    // Two ways to fail: a future that carries an exception, and a callback that throws before
    // there is any future. A FormatError's own text is shown, while the text of another exception
    // ("x") gives way to a general sentence.
    const Case cases[] = {
        {"failed future",
         [] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FormatError(QStringLiteral("Ne ide.")))); },
         QStringLiteral("Ne ide.")},
        {"thrown at once", []() -> QFuture<void> { throw std::runtime_error("x"); },
         QStringLiteral("Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.")},
    };
    make(false);
    for (const Case& c : cases) {
        reply = c.reply;
        click("introduction-skip");
        ASSERT_TRUE(pumpUntil([&] { return !barText(screen).isEmpty(); })) << c.name;
        EXPECT_EQ(barText(screen), c.expected) << c.name;
        ASSERT_TRUE(completed()) << c.name;
        EXPECT_TRUE(button("introduction-next")->isEnabled()) << c.name;
        // The message has to be gone before the next case, whose wait for a text that is not empty
        // would otherwise be met by this one.
        ASSERT_TRUE(pumpUntil([&] { return barText(screen).isEmpty(); })) << c.name;
    }
}

TEST_F(IntroductionTest, DisabledAnimationsJumpBetweenPagesAndStillTheBrain) {
    settings.setDisableAnimations(true);
    make(false);
    EXPECT_FALSE(screen->animate());
    EXPECT_FALSE(brainMoving());
    click("introduction-next");
    EXPECT_FALSE(pager()->isSliding());
    // The position is measured in pages: 1.0 is exactly the second page, and a value between whole
    // numbers would be a slide under way.
    EXPECT_DOUBLE_EQ(pager()->position(), 1.0);
    click("introduction-back");
    EXPECT_DOUBLE_EQ(pager()->position(), 0.0);
    EXPECT_FALSE(brainMoving());
    EXPECT_FALSE(find<BrainPicture>(screen, "introduction-brain")->animate());
}

TEST_F(IntroductionTest, AccessibleNavigationStillsTheBrainButPagesSlide) {
    // Unlike disabled animations, this setting stops only the endless movement; slides that the
    // user starts remain.
    settings.setAccessibleNavigation(true);
    make(false);
    EXPECT_FALSE(brainMoving());
    click("introduction-next");
    // Read straight after the click, before events are pumped, so the slide must already have
    // started.
    EXPECT_TRUE(pager()->isSliding());
    ASSERT_TRUE(pumpUntil([&] { return !pager()->isSliding(); }));
    EXPECT_EQ(screen->page(), 1);
}

TEST_F(IntroductionTest, BrainMovesOnlyOnTheFirstPageWhileInView) {
    make(false);
    EXPECT_TRUE(screen->animate());
    EXPECT_TRUE(brainMoving());
    EXPECT_EQ(screen->brainMotion()->duration(), 60000);
    // -1 makes Qt repeat the 60-second round without end, so the animation never stops by itself
    // and its running state shows what the screen decided.
    EXPECT_EQ(screen->brainMotion()->loopCount(), -1);

    ASSERT_TRUE(clickAndSettle("introduction-next"));
    EXPECT_FALSE(brainMoving());
    ASSERT_TRUE(clickAndSettle("introduction-back"));
    EXPECT_TRUE(brainMoving());

    // Covered by another page, then uncovered.
    screen->hide();
    // No events are pumped between a change and its check from here on: hiding, showing and a
    // changed setting must take effect at once.
    EXPECT_FALSE(brainMoving());
    screen->show();
    EXPECT_TRUE(brainMoving());

    // The desktop's setting changing while the page is shown.
    settings.setDisableAnimations(true);
    EXPECT_FALSE(brainMoving());
    settings.setDisableAnimations(false);
    EXPECT_TRUE(brainMoving());
}

TEST_F(IntroductionTest, DraggingThePagerSwipesToTheNextPage) {
    make(false);
    IntroductionPager* p = pager();
    // Dragged from a text on the page, as a user would.
    QWidget* body = find<QWidget>(screen, "introduction-body-0");
    // Converted to the pager's coordinates because the mouse events are sent to the pager, not to
    // the text.
    const QPoint start = body->mapTo(p, body->rect().center());
    QTest::mousePress(p, Qt::LeftButton, {}, start);
    // Twenty steps of 20 pixels, 5 ms apart: a quick drag to the left over 400 pixels.
    for (int dx = 20; dx <= 400; dx += 20) QTest::mouseMove(p, start - QPoint(dx, 0), 5);
    QTest::mouseRelease(p, Qt::LeftButton, {}, start - QPoint(400, 0));
    ASSERT_TRUE(pumpUntil([&] { return !p->isSliding(); }));
    EXPECT_EQ(screen->page(), 1);
    EXPECT_DOUBLE_EQ(p->position(), 1.0);

    // A short drag springs back.
    QTest::mousePress(p, Qt::LeftButton, {}, start);
    QTest::mouseMove(p, start - QPoint(60, 0), 5);
    // The pauses around a last move of 2 pixels bring the speed at release close to zero. Without
    // them a short but quick drag might count as a swipe.
    QTest::qWait(150);
    QTest::mouseMove(p, start - QPoint(62, 0), 5);
    QTest::qWait(150);
    QTest::mouseRelease(p, Qt::LeftButton, {}, start - QPoint(62, 0));
    ASSERT_TRUE(pumpUntil([&] { return !p->isSliding(); }));
    EXPECT_EQ(screen->page(), 1);
    EXPECT_DOUBLE_EQ(p->position(), 1.0);
}

TEST_F(IntroductionTest, TopBarGrowsWithTheTextScaling) {
    struct Case {
        double scale;
        int height;
    };
    // The height is 24 plus twice the drawn size of 14-pixel text, but at least 56. Scale 1.0
    // gives 24 + 28 = 52, raised to 56; 2.0 gives 24 + 56 = 80; 1.2 gives 24 + 33.6 = 57.6,
    // rounded to 58.
    for (const Case& c : {Case{1.0, 56}, Case{2.0, 80}, Case{1.2, 58}}) {
        settings.setTextScaleFactor(c.scale);
        make(false);
        EXPECT_EQ(find<QWidget>(screen, "introduction-top-bar")->height(), c.height) << c.scale;
        // Takes the screen out of the window and its layout. A second one beside it would share
        // the height and carry the same object names.
        delete screen;
    }
}

TEST_F(IntroductionTest, ResearchSheetListsTheStudiesAndReportsABrowserThatDoesNotOpen) {
    settings.setDisableAnimations(true);
    make(false);
    screen->move(4);
    click("introduction-research");
    auto* sheet = win->findChild<ResearchSheet*>();
    ASSERT_NE(sheet, nullptr);
    // No more than 9/16 of the window's height, at its bottom edge.
    EXPECT_EQ(sheet->panel()->geometry().bottom(), win->height() - 1);
    // 720 x 9 / 16 = 405: the list of sources is long enough to reach the limit.
    EXPECT_EQ(sheet->panel()->height(), 720 * 9 / 16);

    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Istraživanja o učenju")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Samoprovjera i dugoročno pamćenje")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Pregled učinkovitih tehnika učenja")));
    for (const ResearchSource& source : researchSources()) {
        // Two separators mean that each line has exactly three parts.
        EXPECT_EQ(source.authors.count(QStringLiteral(" · ")), 2) << source.authors.toStdString();
        EXPECT_TRUE(texts.contains(source.authors));
    }
    auto* url = find<QLabel>(sheet, "research-url-0");
    EXPECT_TRUE(url->textInteractionFlags() & Qt::TextSelectableByMouse);

    QList<QUrl> opened;
    ResearchSheet::setUrlOpener([&](const QUrl& u) {
        opened << u;
        // False stands for a browser that did not open, which must bring up the message with the
        // advice to copy the address.
        return false;
    });
    QTest::mouseClick(find<QPushButton>(sheet, "introduction-source-0"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(researchSources()[0].url));
    EXPECT_EQ(barText(screen),
              QStringLiteral("Preglednik nije moguće otvoriti. Poveznicu možeš kopirati iz popisa izvora."));

    ResearchSheet::setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // Waits for the first message to leave, so that the empty bar checked below speaks for the
    // second click alone.
    ASSERT_TRUE(pumpUntil([&] { return barText(screen).isEmpty(); }));
    QTest::mouseClick(find<QPushButton>(sheet, "introduction-source-1"), Qt::LeftButton);
    EXPECT_EQ(opened.last(), QUrl(researchSources()[1].url));
    EXPECT_TRUE(barText(screen).isEmpty());

    QTest::mouseClick(find<QWidget>(sheet, "research-close"), Qt::LeftButton);
    // A widget closed with a deferred delete stays a child until that event is delivered, and
    // plain event processing outside a running event loop leaves it waiting. Sending it here lets
    // findChild() show that the sheet is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win->findChild<ResearchSheet*>(), nullptr);
}

// Where the first page would scroll, the brain picture is kept low enough that the title and the
// start of the text stand in view; where the page fits, the picture keeps its size (the width less
// the page's margins, over the artwork's aspect ratio).
TEST_F(IntroductionTest, FirstPageShowsItsTitleAndTextBelowThePicture) {
    struct Case {
        QSize window;
        double textScale;
        bool wholePage;   // everything on the page in view (else the title and the text's start)
        int brainHeight;  // 0: smaller than the full size, but at least 120
    };
    const Case cases[] = {
        {QSize(1280, 720), 1.0, true, 0},
        {QSize(800, 600), 1.0, true, 0},
        {QSize(480, 560), 1.0, true, 0},
        {QSize(1280, 1200), 1.0, true, 550},  // 672 / 1.2209
        {QSize(480, 560), 1.5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.window) + " at " + std::to_string(c.textScale));
        // Only the first and the last case build a screen; those between resize the one in place,
        // so the picture must also adapt to a new window size.
        if (!screen || settings.textScaleFactor() != c.textScale) {
            delete screen;
            settings.setTextScaleFactor(c.textScale);
            make(false);
        }
        win->resize(c.window);
        QApplication::processEvents();
        pumpEvents();
        auto* page = qobject_cast<QScrollArea*>(pager()->page(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->verticalScrollBar()->value(), 0);
        const QRect view = page->viewport()->rect();
        // Gives the widget's rectangle in the viewport's coordinates, not a yes or no; the checks
        // below compare it with `view`.
        const auto inView = [&](const QWidget* w) { return QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()); };
        const QRect title = inView(find<TextBlock>(screen, "introduction-title-0"));
        // Only the start of the body must be in view: two lines take 2 x 17 x 1.45 = 49.3 pixels
        // at scale 1.0 and 73.95 at 1.5.
        const QRect body = inView(find<TextBlock>(screen, "introduction-body-0"));
        const QRect tip = inView(find<TextBlock>(screen, "introduction-tip-0"));
        EXPECT_TRUE(view.contains(title)) << title.y() << " in " << view.height();
        // The body's first two lines (17 px with a line height of 1.45).
        EXPECT_LE(body.top() + 2 * 17 * c.textScale * 1.45, view.bottom() + 1) << body.y() << " in " << view.height();
        // An equality, so the enlarged case must really push the tip out of view; otherwise it
        // would not test a page that scrolls.
        EXPECT_EQ(view.contains(tip), c.wholePage) << tip.y() << " in " << view.height();
        const int brain = find<QWidget>(screen, "introduction-brain")->height();
        if (c.brainHeight > 0) EXPECT_EQ(brain, c.brainHeight);
        else EXPECT_GE(brain, 120);
        EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("introduction-first-page")));
    }
}

TEST_F(IntroductionTest, FirstPageLooksRightAtCommonWindowSizes) {
    for (const QSize size : {QSize(1280, 720), QSize(800, 600)}) {
        win->resize(size);
        // Built after the first resize and kept for the second size, which is therefore reached by
        // laying out the same screen again.
        if (!screen) make(false);
        QApplication::processEvents();
        const QImage shot = win->grab().toImage();
        // Holds only at a device pixel ratio of 1, which the pixel read below relies on as well.
        ASSERT_EQ(shot.size(), size);
        EXPECT_TRUE(saveScreenshot(shot, QStringLiteral("introduction")));
        EXPECT_EQ(shot.pixel(2, 2), 0xFF71CBFFu);
        // The column is centred and at most 720 wide: the footer's buttons lie inside it.
        QPushButton* next = button("introduction-next");
        const QRect nextRect(next->mapTo(win.get(), QPoint(0, 0)), next->size());
        // At 1280 wide the column runs from 280 to 1000, at 800 from 40 to 760.
        EXPECT_LE(nextRect.right(), (size.width() + 720) / 2);
        EXPECT_GE(button("introduction-back")->mapTo(win.get(), QPoint(0, 0)).x(), (size.width() - 720) / 2);
        EXPECT_EQ(next->width(), button("introduction-back")->width());
        // 16 pixels stay free below the buttons. The further 1 is there because QRect::bottom()
        // names the last row inside: 720 - 16 - 1 = 703.
        EXPECT_EQ(nextRect.bottom(), size.height() - 16 - 1);
    }

    // The rest of the first page, the last page and its sheet, for looking at.
    auto* firstPage = qobject_cast<QScrollArea*>(pager()->page(0));
    ASSERT_NE(firstPage, nullptr);
    firstPage->verticalScrollBar()->setValue(firstPage->verticalScrollBar()->maximum());
    // The texts below the picture scroll into view.
    auto* title = find<TextBlock>(screen, "introduction-title-0");
    // Even at the end of the scroll range the title's top has not passed the viewport's upper
    // edge.
    EXPECT_GE(title->mapTo(firstPage->viewport(), QPoint(0, 0)).y(), 0);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("introduction-first-page-scrolled")));
    // The last page is then reached at once, so the picture does not catch a slide halfway.
    settings.setDisableAnimations(true);
    screen->move(4);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("introduction-last-page")));
    click("introduction-research");
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("introduction-sources")));
}

}  // namespace
