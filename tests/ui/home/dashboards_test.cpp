/*
 * Drives the home screen over a library folder: decks and study runs are written to the store,
 * open() shows the screen, and the tests then click, scroll and read the widgets back. page()
 * switches between destinations by index, of which the tests use 0 for home, 1 for learning, 3 for
 * progress and 5 for more. Many widgets are looked up by an object name that ends in the deck's
 * id, so the ids given to stored() return in names such as "continue-deck-c". Saves, reloads and
 * pictures finish later and are waited for before their results are checked.
 */
#include "ui/home/home_test_support.h"

#include "data/store/file_library_repository.h"
#include "support/library_folder.h"
#include "support/picture_builder.h"
#include "ui/home/hero_overlay.h"
#include "ui/home/home.h"
#include "ui/home/home_dashboards.h"
#include "ui/library/deck_actions.h"
#include "ui/home/learning_hero.h"
#include "ui/library/deck_artwork.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_grid.h"
#include "ui/library/deck_overview_page.h"
#include "ui/library/deck_viewport.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/page_stack.h"
#include "ui/study/knowledge_chart.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The home screen over a library folder, on a page stack in a real window.
class DashboardsTest : public HomeScreenTest<> {
protected:
    // The tests write their decks and runs before this call, so that the first load already finds
    // them.
    void open(int w = 1280, int h = 720) {
        showHome(w, h);
        pumpEvents();
    }

    // A stored deck, created `day` days into 2025 and updated in the same order (newest last).
    SkribDocument stored(const QString& id, const QString& title, int cards, int day, bool cover = false) {
        SkribDocument d = samples::deck(cards);
        d.id = id;
        d.title = title;
        // The base is midnight UTC on 1 January 2025 in milliseconds, and a day has 86,400,000 of
        // them, so day 4 is 5 January. The widening to qint64 is needed: as a 32-bit int the
        // product would overflow from day 25 on, and some tests store 30 decks.
        d.createdAt = UtcTime::fromMillis(1'735'689'600'000 + qint64(day) * 86'400'000);
        d.updatedAt = d.createdAt;
        if (cover) {
            // Steps of 37 degrees give neighbouring days clearly different hues, and the remainder
            // keeps the hue in range: day 10 gives 370, which becomes 10.
            const QColor colour = QColor::fromHsv((day * 37) % 360, 160, 220);
            d.thumbnail = SharedBytes(pictures::encoded(pictures::filled(120, 120, colour), "PNG"));
            d.thumbnailMime = QStringLiteral("image/png");
        }
        store->save(d).waitForFinished();
        return d;
    }

    // A saved run with `left` cards still queued and one answer given.
    void studied(const SkribDocument& d, int left) {
        // Cards are revealed and answered with true until only `left` remain: ten cards with 3
        // left take seven answers, and 0 left finishes the run. If `left` is not below the number
        // of cards, the loop does not run and the session is saved as it started. Each call
        // returns the next state, which is why s is assigned anew.
        StudySession s = StudySession::start(d, skribDocumentRevision(d));
        while (s.remaining().size() > left) s = s.reveal().answer(true);
        store->saveSession(s).waitForFinished();
    }

    // Not a plain getter: it makes the destination the current one and pumps events before it
    // returns the content inside the scroll area. A test that calls it for another index has
    // therefore left the earlier page.
    QWidget* page(int index) {
        home->controller().selectIndex(index);
        pumpEvents();
        return home->tabScroll(index)->widget();
    }

    // Finds widgets by the start of their object name, in the order findChildren() yields them.
    // isVisibleTo(root) asks only whether something between the widget and root is hidden, so a
    // card scrolled out of view still counts.
    template <typename T = QWidget>
    static QList<T*> named(const QWidget* root, const QString& prefix) {
        QList<T*> found;
        for (T* w : root->findChildren<T*>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(root)) found << w;
        return found;
    }

    // Uses the same visibility rule as named(), so a section that is hidden rather than removed
    // does not add its title.
    static QStringList headings(const QWidget* root) {
        QStringList titles;
        for (QLabel* l : root->findChildren<QLabel*>("heading-title"))
            if (l->isVisibleTo(root)) titles << l->text();
        return titles;
    }
};

TEST_F(DashboardsTest, AnEmptyLibrary) {
    open();
    QWidget* homePage = page(0);
    EXPECT_EQ(headings(homePage), QStringList({"Moji skupovi kartica", "Brze radnje"}));
    EXPECT_NE(homePage->findChild<EmptyPanel*>("empty-decks"), nullptr);
    EXPECT_EQ(homePage->findChild<DeckBrowser*>(), nullptr) << "no control row";
    EXPECT_NE(homePage->findChild<QWidget*>("quick-actions"), nullptr);
    QWidget* learn = page(1);
    EXPECT_EQ(headings(learn), QStringList({QString::fromUtf8("Učenje"), "Odaberi skup kartica"}));
    EXPECT_NE(learn->findChild<EmptyPanel*>("empty-decks"), nullptr);
    // page(3) has just made progress the current destination, so the check after the click shows
    // that the button itself led to learning.
    auto* panel = page(3)->findChild<EmptyPanel*>("progress-empty");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), "Spremno za prvi korak");
    QTest::mouseClick(panel->action(), Qt::LeftButton);
    EXPECT_EQ(home->controller().destination(), Destination::Learning);
    for (int i : {0, 1, 3, 5}) EXPECT_EQ(page(i)->findChild<QWidget*>("coming-later"), nullptr) << i;
}

TEST_F(DashboardsTest, ContinueCardsOfActiveDecksAndTheFinishedOnlyOnProgress) {
    const SkribDocument a = stored("deck-a", "Anatomija", 10, 1);
    const SkribDocument b = stored("deck-b", "Biologija", 4, 2);
    const SkribDocument c = stored("deck-c", "Kemija", 5, 3);
    const SkribDocument done = stored("deck-d", "Dovršeno", 6, 4);
    // Never studied, so it must appear neither among the decks to continue nor among the finished
    // ones.
    stored("deck-e", "Nikad", 2, 5);
    // The numbers are cards left, not cards learned: deck-a has 10 cards and 3 left, which gives
    // the 7 of 10 expected below. The run of deck-d has none left and is finished.
    studied(a, 3);
    studied(b, 1);
    studied(c, 2);
    studied(done, 0);
    open();
    // The store's order is the newest update first: Kemija, Biologija, Anatomija.
    QWidget* homePage = page(0);
    QStringList continued;
    for (QWidget* card : named(homePage, "continue-deck")) continued << card->objectName();
    // Home shows two of the three active decks, the newest ones, so deck-a is left out. The
    // finished deck-d is newer than both but does not take a place.
    EXPECT_EQ(continued, QStringList({"continue-deck-c", "continue-deck-b"}));
    EXPECT_TRUE(headings(homePage).contains(QString::fromUtf8("Nastavi učiti")));

    QWidget* learn = page(1);
    // Learning lists all three active decks, without the limit of the home destination.
    EXPECT_EQ(named(learn, "continue-deck").size(), 3);
    QWidget* anatomy = learn->findChild<QWidget*>("continue-deck-a");
    ASSERT_NE(anatomy, nullptr);
    EXPECT_EQ(anatomy->findChild<QLabel*>("continue-counts")->text(),
              QString::fromUtf8("7 / 10 naučeno · 3 preostalo"));
    // The bar counts in thousandths: 7 of 10 is 700.
    EXPECT_EQ(anatomy->findChild<QProgressBar*>("continue-progress")->value(), 700);
    EXPECT_EQ(anatomy->findChild<KnowledgeChart*>(), nullptr) << "no chart outside the progress destination";
    EXPECT_EQ(learn->findChild<QWidget*>("continue-deck-d"), nullptr);

    QWidget* progress = page(3);
    EXPECT_EQ(named(progress, "continue-deck").size(), 3);
    // The charts cover the finished deck as well as the three active ones.
    for (const char* id : {"deck-a", "deck-b", "deck-c", "deck-d"})
        EXPECT_NE(progress->findChild<KnowledgeChart*>(QStringLiteral("progress-knowledge-chart-") + id), nullptr) << id;
    QWidget* finished = progress->findChild<QWidget*>("finished-deck-d");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->findChild<QLabel*>("finished-counts")->text(), QString::fromUtf8("6 / 6 naučeno · Završeno"));
    EXPECT_EQ(progress->findChild<QWidget*>("finished-deck-e"), nullptr);

    // "Nastavi" studies the deck.
    QTest::mouseClick(anatomy->findChild<QPushButton*>("continue-study"), Qt::LeftButton);
    auto* studyPage = qobject_cast<StudyPage*>(stack->top());
    ASSERT_NE(studyPage, nullptr);
    EXPECT_EQ(studyPage->findChild<QLabel*>("page-title")->text(), "Anatomija");
    // Lets a save the study page has under way finish before the fixture is taken down.
    ASSERT_TRUE(pumpUntil([&] { return !studyPage->controller().saving(); }));
}

TEST_F(DashboardsTest, TheHeroShrinksAsTheHomeListScrolls) {
    for (int i = 0; i < 8; ++i) stored(QStringLiteral("deck-%1").arg(i), QStringLiteral("Skup %1").arg(i), 2, i);
    open(800, 900);  // narrow: the content area is the window's 800
    page(0);
    auto* hero = home->findChild<HeroOverlay*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_DOUBLE_EQ(hero->heroHeight(), 450);
    EXPECT_EQ(hero->height(), 450);
    QScrollBar* bar = home->tabScroll(0)->verticalScrollBar();
    // A scroll bar clamps what it is given, so with a shorter list setValue(450) below would stop
    // early and the hero would not be gone.
    ASSERT_GE(bar->maximum(), 450);
    bar->setValue(100);
    pumpEvents();
    // 450 less the 100 scrolled.
    EXPECT_EQ(hero->height(), 350);
    // Only the overlay around the hero gets shorter. The hero inside keeps its full height, so its
    // content is not laid out again while the list scrolls.
    EXPECT_EQ(hero->hero()->height(), 450) << "laid out whole, clipped at its lower edge";
    bar->setValue(450);
    pumpEvents();
    EXPECT_FALSE(hero->isVisible());
    // Brings the hidden hero back, since its start button is clicked next.
    bar->setValue(0);
    pumpEvents();
    QTest::mouseClick(hero->hero()->startButton(), Qt::LeftButton);
    EXPECT_EQ(home->controller().destination(), Destination::Learning);
}

// The deck browser's row below the view is held back for the home screen's first frame; once that is
// painted the row comes, ready to scroll in.
TEST_F(DashboardsTest, TheHomeBrowserMakesTheRowBelowTheViewAfterTheFirstFrame) {
    // Enough decks that the first view cannot hold them all and a row is left to build below it.
    for (int i = 0; i < 30; ++i) stored(QStringLiteral("deck-%1").arg(i), QStringLiteral("Skup %1").arg(i), 2, i);
    open(1280, 720);
    page(0);
    auto* viewport = home->findChild<DeckViewport*>("home-deck-scroll");
    ASSERT_NE(viewport, nullptr);
    const auto belowTheView = [&] {
        QList<int> below;
        // Looks only at cards that have been made. A card counts as below when its top edge is at
        // or past the viewport's height, so a row cut by the lower edge does not.
        for (int index : viewport->builtCards())
            if (viewport->card(index)->y() >= viewport->height()) below << index;
        return below;
    };
    ASSERT_TRUE(pumpUntil([&] { return !belowTheView().isEmpty(); })) << "no card below the view was made";
    const QList<int> below = belowTheView();
    // Equal to the number of columns at the present width, so neither part of a row nor a second
    // row was made ahead.
    EXPECT_EQ(below.size(), deck_grid::columns(DeckViewMode::standard, viewport->width())) << "one whole row";
    // Made is not enough: a card still hidden would be missing when the row scrolls in.
    for (int index : below) EXPECT_TRUE(viewport->card(index)->isVisibleTo(viewport)) << "card " << index;
}

TEST_F(DashboardsTest, DraggingTheHeroScrollsTheListAndTheWheelScrollsThePage) {
    for (int i = 0; i < 8; ++i) stored(QStringLiteral("deck-%1").arg(i), QStringLiteral("Skup %1").arg(i), 2, i);
    open(800, 900);
    page(0);
    auto* hero = home->findChild<HeroOverlay*>();
    ASSERT_NE(hero, nullptr);
    QScrollBar* bar = home->tabScroll(0)->verticalScrollBar();
    // The press is at y 300 and the move below ends at y 180, which makes the drag of 120.
    QTest::mousePress(hero->hero(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
    // Built by hand to look like a drag: a move event names no button as its cause but lists the
    // left one as still held.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 180), hero->mapToGlobal(QPointF(200, 180)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hero, &move);
    EXPECT_EQ(bar->value(), 120) << "an upward drag of 120 scrolls the list by 120";
    // The overlay follows the list during the drag: 450 - 120.
    EXPECT_EQ(hero->height(), 330);
    QTest::mouseRelease(hero, Qt::LeftButton, Qt::NoModifier, QPoint(200, 180));

    // The event carries both a pixel delta of -60 and an angle delta of -120. The pixels decide:
    // from 120 the list goes on to 180. A negative y scrolls down.
    QWheelEvent wheel(QPointF(200, 100), hero->mapToGlobal(QPointF(200, 100)), QPoint(0, -60), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hero, &wheel);
    EXPECT_EQ(bar->value(), 180) << "the wheel's 60 pixels down";
}

TEST_F(DashboardsTest, CopyingADeckFilesItBesideTheOriginal) {
    // A title of 200 characters whose 190th and 191st code units are one character.
    QString title = QString(189, QLatin1Char('a')) + QString::fromUtf8("😀") + QString(9, QLatin1Char('b'));
    ASSERT_EQ(title.size(), 200);
    const SkribDocument source = stored("deck-s", title, 3, 1);
    LibraryOrganization org;
    // The original is filed under a category so that the test can see the copy take over the same
    // one.
    org.categories = {category("bio", "Biologija", std::nullopt)};
    org.documentCategories.set("deck-s", "bio");
    store->saveOrganization(org).waitForFinished();
    open();
    // Set up before the click, so that the message about the copy is not missed.
    BarLog bars(win.get());
    QWidget* card = page(0)->findChild<QWidget*>("deck-card-deck-s");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->findChild<QPushButton*>("deck-copy"), Qt::LeftButton);
    ASSERT_TRUE(idle());
    ASSERT_EQ(home->library().documents().size(), 2);
    // The size check above has to come first, because the result is used without a comparison with
    // end().
    const auto copy = std::find_if(home->library().documents().begin(), home->library().documents().end(),
                                   [](const SkribDocument& d) { return d.id != "deck-s"; });
    // A cut after 190 code units would keep the first half of the surrogate pair. The copy keeps
    // 189 letters instead, and with the nine units of the suffix its title is 198 long.
    const QString expected = QString(189, QLatin1Char('a')) + QStringLiteral(" (kopija)");
    EXPECT_EQ(copy->title, expected) << "the cut backs off the split character";
    EXPECT_EQ(copy->cards.size(), 3);
    EXPECT_EQ(home->library().organization().documentCategories.value(copy->id), std::optional<QString>("bio"));
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }));
    EXPECT_EQ(bars.texts().first(), QString::fromUtf8("Stvorena je kopija „") + expected + QString::fromUtf8("”."));
}

TEST_F(DashboardsTest, CopyingAnUnfiledDeckLeavesTheCopyUnfiled) {
    stored("deck-u", "Nerazvrstan", 2, 1);
    open();
    QTest::mouseClick(page(0)->findChild<QWidget*>("deck-card-deck-u")->findChild<QPushButton*>("deck-copy"),
                      Qt::LeftButton);
    ASSERT_TRUE(idle());
    ASSERT_EQ(home->library().documents().size(), 2);
    // The copy gets no entry at all, not an entry with an empty category.
    EXPECT_TRUE(home->library().organization().documentCategories.isEmpty());
}

TEST_F(DashboardsTest, ThePreviewStartsStudyOnlyFromItsButtonAndReloadsOnlyThen) {
    const SkribDocument d = stored("deck-p", "Pregled", 3, 1);
    // One of three cards is answered, so the preview's button offers to continue rather than to
    // start.
    studied(d, 2);  // begun
    open();
    // The address of the list's storage stands for the loaded library: the same address later
    // means the list was not replaced. constData() does not detach the list, and the pointer is
    // only compared, never read through.
    const void* library = home->library().documents().constData();
    QTest::mouseClick(page(0)->findChild<QWidget*>("deck-card-deck-p")->findChild<QPushButton*>("deck-preview"),
                      Qt::LeftButton);
    auto* preview = qobject_cast<DeckOverviewPage*>(stack->top());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->startButton()->text(), "Nastavi testiranje");
    QTest::keyClick(preview->startButton(), Qt::Key_Escape);
    pumpEvents();
    // Escape took the preview off the stack and nothing else was opened in its place.
    EXPECT_EQ(stack->pushedCount(), 0);
    EXPECT_EQ(home->library().documents().constData(), library) << "closing the preview does not reload";

    // The second preview is opened through DeckActions directly, because a click would not give
    // the test the future it needs to follow.
    QFuture<void> flow = home->findChild<DeckActions*>()->previewDocument(d);
    preview = qobject_cast<DeckOverviewPage*>(stack->top());
    ASSERT_NE(preview, nullptr);
    QTest::mouseClick(preview->startButton(), Qt::LeftButton);
    auto* study = qobject_cast<StudyPage*>(stack->top());
    ASSERT_NE(study, nullptr) << "the study page opened through the home screen";
    EXPECT_EQ(study->findChild<QLabel*>("page-title")->text(), "Pregled");
    // The flow covers the study page too: it is still running while that page is open and ends
    // only after the way back.
    EXPECT_FALSE(flow.isFinished());
    // The page's save must be over before the back button is pressed.
    ASSERT_TRUE(pumpUntil([&] { return !study->controller().saving(); }));
    QTest::mouseClick(study->findChild<QPushButton*>("page-back"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(flow));
    // The reload comes some time after the flow ends, so the new address is waited for.
    EXPECT_TRUE(pumpUntil([&] { return home->library().documents().constData() != library; }))
        << "the study page's closing reloaded";
}

TEST_F(DashboardsTest, AnImportedDeckIsListedOnTheHomeDestination) {
    open();
    QTest::mouseClick(find<QPushButton>(page(0), "destination-import"), Qt::LeftButton);
    // The import has asked for a file by now and waits until the test answers.
    picker->answer(files.deck("kemija.skribbet", "deck-k", "Kemija"));
    ASSERT_TRUE(idle());
    QWidget* homePage = page(0);
    EXPECT_NE(homePage->findChild<QWidget*>("deck-card-deck-k"), nullptr);
    EXPECT_EQ(homePage->findChild<EmptyPanel*>("empty-decks"), nullptr);
}

TEST_F(DashboardsTest, QuickActionsAndTheFindNotice) {
    open();
    QWidget* more = page(5);
    QStringList titles;
    // Only direct children of the quick actions' container count, which leaves out other buttons
    // of the page, such as "more-share" below.
    for (auto* card : more->findChildren<QPushButton*>())
        if (card->parentWidget() && card->parentWidget()->objectName() == "quick-actions") titles << card->accessibleName();
    EXPECT_EQ(titles, QStringList({"Stvori novi skup kartica", "Otvori .skribbet, Word ili PowerPoint", "Uvezi",
                                   QString::fromUtf8("Pronađi kartice")}));
    QTest::mouseClick(find<QPushButton>(more, "quick-find"), Qt::LeftButton);
    // The notice is an overlay over the page and not a page on the stack, so it is looked for
    // there.
    ModalOverlay* notice = ModalOverlay::topmost();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(find<QLabel>(notice, "notice-title")->text(), QString::fromUtf8("Pronađi kartice"));
    QTest::mouseClick(find<QPushButton>(notice, "notice-ok"), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
    QTest::mouseClick(find<QPushButton>(more, "more-share"), Qt::LeftButton);
    EXPECT_EQ(home->controller().destination(), Destination::Library);
}

// ---- Screenshots ----

class DashboardScreenshots : public DashboardsTest {};

TEST_F(DashboardScreenshots, ThirtyDecksWithCovers) {
    QList<SkribDocument> decks;
    const QStringList subjects = {"Anatomija", "Biologija", "Kemija", "Fizika", "Geografija", "Povijest",
                                  "Matematika", "Latinski", "Glazba", "Likovno"};
    // Deck 13, for example, gets the id "deck-13", the title "Fizika 2" and 4 + 13 % 9 = 8 cards.
    // The index is also the day, so deck 29 is the newest.
    for (int i = 0; i < 30; ++i)
        decks << stored(QStringLiteral("deck-%1").arg(i, 2, 10, QLatin1Char('0')),
                        subjects[i % 10] + QStringLiteral(" %1").arg(i / 10 + 1), 4 + i % 9, i, true);
    // Decks 29 and 28 are the newest and have open runs, so the pictures show cards to continue.
    // Deck 28 has 4 + 28 % 9 = 5 cards, all still queued. Deck 10 is finished.
    studied(decks[29], 2);
    studied(decks[28], 5);
    studied(decks[10], 0);
    open(1280, 720);
    for (int i : {0, 1, 3, 5}) {
        page(i);
        QWidget* shown = home->tabScroll(i)->widget();
        // Covers become ready some time after the page is shown, and a picture taken earlier could
        // lack them. The artwork is looked up again on each try, so widgets made in the meantime
        // are waited for as well.
        ASSERT_TRUE(pumpUntil([&] {
            for (DeckArtwork* art : shown->findChildren<DeckArtwork*>())
                if (!art->isReady()) return false;
            return true;
        }));
        pumpEvents();
        EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("dashboard-%1").arg(i)));
    }
    // The returned future is not kept, since only the open preview matters for the picture.
    home->findChild<DeckActions*>()->previewDocument(decks[29]);
    pumpEvents();
    ASSERT_NE(qobject_cast<DeckOverviewPage*>(stack->top()), nullptr);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("deck-preview")));
}

}  // namespace

namespace {

// Switching the deck view rebuilds the browser's viewport; the page around it keeps its place, so
// the segment just pressed stays under the pointer.
TEST_F(DashboardsTest, SwitchingTheDeckViewLeavesThePageWhereItWas) {
    for (int i = 0; i < 8; ++i) stored(QStringLiteral("deck-%1").arg(i), QStringLiteral("Skup %1").arg(i), 2, i);
    open(1280, 720);
    // Both destinations with a deck browser are checked; the trace tells which one failed.
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        page(index);
        QScrollBar* bar = home->tabScroll(index)->verticalScrollBar();
        // Without this room the bar would clamp the 150 set next, and the later comparisons would
        // fail for another reason.
        ASSERT_GE(bar->maximum(), 150);
        bar->setValue(150);  // a place the shorter details page can still scroll to
        pumpEvents();
        // Looks the button up on each use, so that no pointer is carried across the rebuild.
        const auto segment = [&](DeckViewMode mode) {
            return home->tabScroll(index)->widget()->findChild<DeckBrowser*>()->modeButton(mode);
        };
        // Measured in window coordinates: a change of height above the browser would move the
        // button even if the scroll value stayed the same.
        const QPoint before = segment(DeckViewMode::details)->mapTo(win.get(), QPoint(0, 0));
        QTest::mouseClick(segment(DeckViewMode::details), Qt::LeftButton);
        pumpEvents();  // the rebuilt browser and its page laid out
        EXPECT_EQ(bar->value(), 150);
        EXPECT_EQ(segment(DeckViewMode::details)->mapTo(win.get(), QPoint(0, 0)).y(), before.y()) << "under the pointer";
        EXPECT_TRUE(segment(DeckViewMode::details)->isChecked());
        // The way back is checked too, since this view has a different height from the details
        // view.
        QTest::mouseClick(segment(DeckViewMode::standard), Qt::LeftButton);
        pumpEvents();
        EXPECT_EQ(bar->value(), 150) << "and back";
    }
}

}  // namespace
