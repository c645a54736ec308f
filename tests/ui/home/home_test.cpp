/*
 * Drives the whole home screen by clicks, keys, wheel events, picked files and files handed over
 * by the host, and checks both what is shown and what the library holds afterwards. A test usually
 * prepares the store, calls open(), and then waits with idle() or pumpUntil(), since loads,
 * imports and questions advance only while events are pumped. Much of it rests on guarded actions:
 * one runs at a time, the library is busy meanwhile, and its end reloads the library and lets the
 * next waiting file be asked about.
 */
#include "ui/home/home_test_support.h"

#include "base/breakable_text.h"
#include "data/store/file_library_repository.h"
#include "domain/format_error.h"
#include "support/library_folder.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/empty_panel.h"
#include "ui/editor/editor_page.h"
#include "ui/home/home.h"
#include "ui/home/home_bars.h"
#include "ui/home/home_content.h"
#include "ui/home/home_sidebar.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Sorted, so that comparisons do not depend on the order in which the library lists its documents.
// Expected lists must therefore be written in sorted order too.
QStringList deckTitles(const Home* home) {
    QStringList titles;
    for (const SkribDocument& d : home->library().documents()) titles << d.title;
    titles.sort();
    return titles;
}

class HomeTest : public HomeScreenTest<> {
protected:
    // Shows the home screen and waits for its first load.
    void open(int w = 1280, int h = 720, std::optional<QString> openPath = std::nullopt,
              LibraryRepository* repository = nullptr) {
        showHome(w, h, openPath, repository);
        // Lets events still queued after the load, such as layout changes, be handled before a
        // test reads geometry or visibility.
        pumpEvents();
    }

    // Needs a question that is already open, so callers wait for one first. Otherwise the
    // assertion fails and nothing is clicked.
    void answer(bool yes) {
        ConfirmDialog* d = openQuestion();
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(yes ? d->actionButton() : d->cancelButton(), Qt::LeftButton);
    }

    QPushButton* importButton() { return find<QPushButton>(home, "destination-import"); }
    HomeSidebar* sidebar() const { return home->findChild<HomeSidebar*>(); }
    HomeAppBar* appBar() const { return home->findChild<HomeAppBar*>(); }
    HomeBottomBar* bottomBar() const { return home->findChild<HomeBottomBar*>(); }
    HomeContent* content() const { return home->findChild<HomeContent*>(); }
};

// ---- Layout ----

TEST_F(HomeTest, SidebarFromAThousandPixelsAndBarsBelow) {
    // 1000 is the narrowest width that still has the sidebar; the resize to 999 further down
    // crosses the limit by one pixel.
    open(1000, 700);
    EXPECT_TRUE(sidebar()->isVisible());
    EXPECT_FALSE(appBar()->isVisible());
    EXPECT_FALSE(bottomBar()->isVisible());
    EXPECT_EQ(sidebar()->geometry(), QRect(0, 0, 224, 700));
    // The content starts where the sidebar ends and takes the rest of the width: 1000 - 224 = 776.
    EXPECT_EQ(content()->geometry(), QRect(224, 0, 776, 700));
    const QImage shot = sidebar()->grab().toImage();
    EXPECT_EQ(shot.pixel(3, 350), 0xFF087CB8u) << "the sidebar's primary colour";
    EXPECT_EQ(find<QLabel>(sidebar(), "sidebar-tagline")->text(), "Učite što želite, svojim tempom.");
    QStringList labels;
    for (HomeNavigationEntry* e : sidebar()->entries()) labels << e->text();
    EXPECT_EQ(labels, QStringList({"Početna", "Učenje", "Biblioteka", "Napredak", "AI izrada", "Više"}));
    EXPECT_TRUE(sidebar()->entries()[0]->isSelected());
    // The leaf lies 35 px left of and 40 px below the page's bottom-left corner and takes no clicks.
    EXPECT_EQ(sidebar()->leafRect(), QRect(-35, 700 + 40 - 370, 295, 370));

    win->resize(999, 700);
    pumpEvents();
    EXPECT_FALSE(sidebar()->isVisible());
    EXPECT_TRUE(appBar()->isVisible());
    EXPECT_TRUE(bottomBar()->isVisible());
    // Without the sidebar the content spans the whole window width.
    EXPECT_EQ(content()->geometry().width(), 999);
    EXPECT_FALSE(appBar()->backButton()->isVisible());
    EXPECT_TRUE(bottomBar()->items()[0]->isSelected());
}

TEST_F(HomeTest, EntriesSwitchDestinationsInBothLayouts) {
    open(1280, 720);
    // Entries, bottom bar items and destination pages share one numbering, in which 3 is Progress
    // and 5 is More.
    QTest::mouseClick(sidebar()->entries()[3], Qt::LeftButton);
    EXPECT_EQ(home->controller().destination(), Destination::Progress);
    EXPECT_TRUE(content()->destinationPage(3)->isVisible());
    EXPECT_FALSE(content()->destinationPage(0)->isVisible());
    EXPECT_TRUE(sidebar()->entries()[3]->isSelected());
    EXPECT_FALSE(sidebar()->entries()[0]->isSelected());

    // Narrowing the window swaps the sidebar for the bottom bar, which must show the selection
    // made in the sidebar.
    win->resize(800, 600);
    pumpEvents();
    EXPECT_TRUE(bottomBar()->items()[3]->isSelected());
    QTest::mouseClick(bottomBar()->items()[5], Qt::LeftButton);
    EXPECT_EQ(home->controller().destination(), Destination::More);
    EXPECT_TRUE(content()->destinationPage(5)->isVisible());
}

TEST_F(HomeTest, WideWindowsCentreDestinationsWithWheelStrips) {
    open(1700, 400);  // low, so every destination scrolls
    HomeContent* area = content();
    // The window's 1700 pixels less the sidebar's 224.
    EXPECT_EQ(area->width(), 1476);
    EXPECT_EQ(area->destinationPage(0)->width(), 1476) << "the home destination takes the full width";
    EXPECT_FALSE(area->leftStrip()->isVisible());

    home->controller().select(Destination::Learning);
    pumpEvents();
    // A destination other than home is limited to 1200 pixels and centred: (1476 - 1200) / 2 = 138
    // remain on either side for the strips, and the right one starts at 138 + 1200 = 1338.
    EXPECT_EQ(area->destinationPage(1)->geometry(), QRect(138, 0, 1200, 400));
    ASSERT_TRUE(area->leftStrip()->isVisible());
    EXPECT_EQ(area->leftStrip()->geometry(), QRect(0, 0, 138, 400));
    EXPECT_EQ(area->rightStrip()->geometry(), QRect(1338, 0, 138, 400));

    // The wheel over a strip or the sidebar scrolls the destination, clamped to its range.
    QScrollBar* bar = home->tabScroll(1)->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Sends the event straight to the widget and returns once it is handled, so the scroll bar can
    // be read at once. An angle of 120 is one notch of a usual wheel, and a negative angle scrolls
    // down.
    const auto wheel = [](QWidget* w, int angle) {
        QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel(area->leftStrip(), -120);
    const int afterOne = bar->value();
    EXPECT_GT(afterOne, 0);
    wheel(sidebar(), -120);
    EXPECT_GT(bar->value(), afterOne);
    // Fifty notches are far more than the two scrolled so far, so the value has to stop at 0. The
    // same number downwards has to stop at the maximum.
    wheel(area->rightStrip(), 120 * 50);
    EXPECT_EQ(bar->value(), 0);
    wheel(area->rightStrip(), -120 * 50);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(home->tabScroll(0)->verticalScrollBar()->value(), 0) << "each destination keeps its own position";
}

// ---- Guarded actions ----

// Busy, the destination shown stays drawn under the spinner and takes no input; one switched to
// while busy is built only once idle, so until then the spinner shows alone.
TEST_F(HomeTest, BusyKeepsOnlyTheDestinationItStartedOnUnderTheSpinner) {
    open();
    QWidget* start = content()->destinationPage(0);
    ASSERT_TRUE(start->isVisible());
    // The promise is shared with the action's lambda, so it outlives whichever of the two lets go
    // of it first. The library stays busy until finish() is called.
    auto first = std::make_shared<QPromise<void>>();
    first->start();
    (void)home->library().guarded([first] { return first->future(); });
    pumpEvents();
    EXPECT_TRUE(content()->spinner()->isVisible());
    EXPECT_TRUE(start->isVisible()) << "still drawn behind what the action asks";
    EXPECT_FALSE(start->isEnabled());
    first->finish();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(content()->spinner()->isVisible());

    auto second = std::make_shared<QPromise<void>>();
    second->start();
    HomeController* controller = &home->controller();
    (void)home->library().guarded([second, controller] {
        // The switch happens inside the action, when the library is already busy. That is what
        // separates this half of the test from the first, where the destination shown was there
        // before the action began.
        controller->openLibraryAt(std::nullopt, true);
        return second->future();
    });
    pumpEvents();
    EXPECT_EQ(controller->destination(), Destination::Library);
    EXPECT_FALSE(start->isVisible());
    // Neither the page left behind nor the new one is visible now. The library's page appears
    // after second->finish(), once the library is idle.
    EXPECT_FALSE(content()->destinationPage(indexOf(Destination::Library))->isVisible());
    EXPECT_TRUE(content()->spinner()->isVisible());
    second->finish();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(content()->destinationPage(indexOf(Destination::Library))->isVisible());
}

TEST_F(HomeTest, TwoQuickClicksOnAnActionRunItOnce) {
    open();
    QPushButton* button = importButton();
    QTest::mouseClick(button, Qt::LeftButton);
    // The picker has not been answered yet, so the first action is still running when this click
    // arrives and the picker is not opened again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(picker->opened, 1);
    EXPECT_TRUE(home->library().isBusy());
    EXPECT_TRUE(content()->spinner()->isVisible());
    for (HomeNavigationEntry* e : sidebar()->entries()) EXPECT_FALSE(e->isEnabled());

    // A second action of any kind is refused while the first runs.
    bool ran = false;
    // A refused action gives back a future that is already finished, and its function is not
    // called. A finished future alone therefore does not show that the action ran.
    QFuture<void> refused = home->library().guarded([&] {
        ran = true;
        return QtFuture::makeReadyFuture();
    });
    EXPECT_TRUE(refused.isFinished());
    EXPECT_FALSE(ran);

    picker->answer(std::nullopt);  // cancelled: nothing written, the library reloaded all the same
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sidebar()->entries()[0]->isEnabled());
    // The picker opens a second time, so a cancelled action must have released the library.
    QTest::mouseClick(importButton(), Qt::LeftButton);
    EXPECT_EQ(picker->opened, 2) << "idle again: the action runs";
    picker->answer(std::nullopt);
    ASSERT_TRUE(idle());
}

TEST_F(HomeTest, AFailedActionIsShownAndTheLibraryReloaded) {
    open();
    BarLog bars(win.get());
    // The action writes a deck and then fails, so the store has changed although the action did
    // not succeed.
    QFuture<void> done = home->library().guarded([this]() -> QFuture<void> {
        store->save(deck("deck-x", "Spremljeno prije greške")).waitForFinished();
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FormatError("Upiši naslov skupa.")));
    });
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_EQ(bars.shown, (QList<std::pair<QString, int>>{{"Upiši naslov skupa.", 6000}}));
    // The deck was saved behind the library's back, so seeing it here shows that the reload also
    // follows a failed action.
    EXPECT_EQ(deckTitles(home), QStringList{"Spremljeno prije greške"});
}

TEST_F(HomeTest, APickedDeckIsSavedUnfiledWithoutAQuestion) {
    open();
    QTest::mouseClick(importButton(), Qt::LeftButton);
    // A file chosen in the picker is imported without a question, unlike one handed over by the
    // host, because choosing it was already the learner's decision.
    picker->answer(files.deck("biologija.skribbet", "deck-bio", "Biologija"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(openQuestion(), nullptr);
    EXPECT_EQ(deckTitles(home), QStringList{"Biologija"});
    EXPECT_EQ(home->controller().destination(), Destination::Library) << "the library destination is shown afterwards";
    // Unfiled means that the organization has no entry for the deck, not an entry with an empty
    // category.
    EXPECT_FALSE(home->library().organization().documentCategories.contains("deck-bio"));
}

// ---- Handed-over files ----

TEST_F(HomeTest, FilesHandedOverWhileIdleAreAskedAboutInArrivalOrder) {
    open();
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    // Both files arrive before the first question is answered. The card counts differ so that the
    // messages also cover the two Croatian plural forms: 3 gives "kartice", 5 gives "kartica".
    host.handOver(files.deck("b.skribbet", "deck-b", "Botanika", 5));
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    EXPECT_EQ(openQuestion()->message(), "„Anatomija” · 3 kartice. Skup će biti dodan u biblioteku.");
    EXPECT_EQ(openQuestion()->actionButton()->text(), "Uvezi");
    answer(true);

    // The second is asked about only after the first one's import and reload.
    ASSERT_TRUE(pumpUntil([&] { return openQuestion() && openQuestion()->message().contains("Botanika"); }));
    // While the second question is open, the first deck is already listed, so its import and
    // reload have ended.
    EXPECT_EQ(deckTitles(home), QStringList{"Anatomija"});
    EXPECT_EQ(openQuestion()->message(), "„Botanika” · 5 kartica. Skup će biti dodan u biblioteku.");
    answer(false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(deckTitles(home), QStringList{"Anatomija"});
    // A declined file leaves the queue as well, so it is not asked about again.
    EXPECT_TRUE(home->handedOver().pendingPaths().isEmpty());
    EXPECT_EQ(home->controller().destination(), Destination::Library);
    EXPECT_EQ(home->controller().currentCategoryId(), std::nullopt);
}

TEST_F(HomeTest, AFileHandedOverDuringAnImportWaitsForItsQuestion) {
    open();
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    host.handOver(files.deck("b.skribbet", "deck-b", "Botanika"));
    // The path reaches the pending list through the event loop, so the test has to wait for it
    // instead of reading the list at once.
    ASSERT_TRUE(pumpUntil([&] { return home->handedOver().pendingPaths().size() == 1; }));
    // Gives a second dialog the chance to open before the next line checks that the first one is
    // still on top.
    pumpEvents();
    EXPECT_TRUE(openQuestion()->message().contains("Anatomija")) << "no second dialog over the first";

    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return openQuestion() && openQuestion()->message().contains("Botanika"); }));
    answer(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(deckTitles(home), QStringList({"Anatomija", "Botanika"}));
}

TEST_F(HomeTest, AFileHandedOverUnderADialogOfNoActionWaitsForTheNextTrigger) {
    open();
    // A question asked before an action, answered "Odustani": no action runs, so nothing is taken.
    QFuture<bool> asked = confirm(home, "Obrisati skup?", "„Anatomija” · 3 kartica.");
    // The question was asked outside any guarded action, so the library is idle here. The file
    // must wait all the same, because a dialog is open.
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    ASSERT_TRUE(pumpUntil([&] { return home->handedOver().pendingPaths().size() == 1; }));
    answer(false);
    ASSERT_TRUE(pumpUntilFinished(asked));
    // Without this pump the missing question would prove little, as it might just not have been
    // opened yet.
    pumpEvents();
    EXPECT_EQ(openQuestion(), nullptr);
    EXPECT_EQ(home->handedOver().pendingPaths().size(), 1);

    // The end of any guarded action is such a trigger.
    home->library().guarded([] { return QtFuture::makeReadyFuture(); });
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    answer(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(deckTitles(home), QStringList{"Anatomija"});
}

TEST_F(HomeTest, AFileHandedOverWhileAPageIsOpenWaitsForItToClose) {
    open();
    // Called without a deck, edit() opens the editor on a new one, which its title confirms below.
    home->edit();
    ASSERT_EQ(stack->pushedCount(), 1);
    auto* editor = qobject_cast<EditorPage*>(stack->top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Novi skup");

    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    ASSERT_TRUE(pumpUntil([&] { return home->handedOver().pendingPaths().size() == 1; }));
    // The library is idle and no dialog is open, so the pushed page is what holds the question
    // back.
    pumpEvents();
    EXPECT_EQ(openQuestion(), nullptr);

    // Closing the editor reloads, then imports.
    store->save(deck("deck-e", "Iz uređivača")).waitForFinished();
    // The deck saved just before is not known to the library yet. It is listed by the time the
    // question opens, which shows that closing the page reloads before it takes waiting files.
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    EXPECT_EQ(deckTitles(home), QStringList{"Iz uređivača"}) << "the reload came first";
    answer(true);
    ASSERT_TRUE(idle());
}

TEST_F(HomeTest, TheIntroductionShownAgainClosesByTheBackActionThenTakesWaitingFiles) {
    open();
    home->controller().select(Destination::More);
    QTest::mouseClick(find<QPushButton>(home, "destination-introduction"), Qt::LeftButton);
    auto* intro = qobject_cast<IntroductionScreen*>(stack->top());
    ASSERT_NE(intro, nullptr);
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    ASSERT_TRUE(pumpUntil([&] { return home->handedOver().pendingPaths().size() == 1; }));
    EXPECT_EQ(openQuestion(), nullptr);

    // The key goes to whichever widget has the focus, as a real key press would, so the back
    // action has to work from inside the introduction.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(stack->pushedCount(), 0);
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    answer(false);
    ASSERT_TRUE(idle());
}

TEST_F(HomeTest, AHandedOverDeckAlreadyInTheLibraryCanComeInAsACopy) {
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    open();
    // Long enough to need cutting in the copy's title. The expected title keeps 190 of the 200
    // letters and adds the nine characters of " (kopija)", 199 in all.
    const QString longTitle = QString(200, QChar(u'ž'));
    host.handOver(files.deck("a.skribbet", "deck-a", longTitle));
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    answer(true);
    // The first yes does not import yet: the id "deck-a" is already in the library, so a second
    // question follows. The different title plays no part in that.
    ASSERT_TRUE(waitForQuestion("Skup već postoji"));
    EXPECT_EQ(openQuestion()->message(), "Uvesti kao zasebnu kopiju? Izvorni skup i njegov napredak ostaju sačuvani.");
    EXPECT_EQ(openQuestion()->actionButton()->text(), "Uvezi kopiju");
    answer(true);
    ASSERT_TRUE(idle());
    // Two documents mean that the copy got an id of its own instead of replacing the stored deck.
    ASSERT_EQ(home->library().documents().size(), 2);
    const QString copyTitle = QString(190, QChar(u'ž')) + " (kopija)";
    EXPECT_TRUE(deckTitles(home).contains(copyTitle));
    EXPECT_TRUE(deckTitles(home).contains("Anatomija")) << "the original stays";
}

TEST_F(HomeTest, AFileOfAnotherKindFailsWithItsSentence) {
    open();
    BarLog bars(win.get());
    // The test builds a path here and writes no file to it, so the refusal comes from the name's
    // ending and not from the content.
    host.handOver(files.dir.filePath("notes.docx"));
    ASSERT_TRUE(pumpUntil([&] { return bars.texts() == QStringList{"Odaberi .skribbet ili .skribbetpack datoteku."}; }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(home->library().documents().isEmpty());
}

// ---- Loading ----

TEST_F(HomeTest, AFailedFirstLoadKeepsTheStartUpPathAndTheHostQueueForTheFirstSuccess) {
    // The library folder lies below a regular file until the test removes it.
    const QString blocker = files.dir.filePath("blocked");
    // Creates an empty regular file; the temporary QFile closes it at the end of the statement. No
    // folder can be made below a regular file, so the first load is bound to fail.
    QFile(blocker).open(QIODevice::WriteOnly);
    FileLibraryRepository blocked(blocker + "/library");
    // Two sources wait for the first successful load: this file in the host's queue and the
    // start-up path passed to open().
    host.queue << files.deck("queued.skribbet", "deck-q", "Iz reda");
    open(1280, 720, files.deck("start.skribbet", "deck-s", "S naredbenog retka"), &blocked);

    ASSERT_EQ(home->library().loadError(), std::optional<QString>("Biblioteku nije moguće učitati."));
    EmptyPanel* panel = content()->loadErrorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "Biblioteku nije moguće učitati.");
    EXPECT_EQ(panel->message(), "Tvoji podaci ostaju spremljeni na ovom uređaju.");
    EXPECT_EQ(host.takeCalls, 0) << "nothing is taken from the host before a successful load";

    // With the file gone the library folder can be created, so the retry by the panel's button
    // succeeds.
    QFile::remove(blocker);
    QTest::mouseClick(panel->action(), Qt::LeftButton);
    // The start-up path is asked about before the host's queue. The queue's question follows once
    // the first import has ended.
    ASSERT_TRUE(pumpUntil([&] { return openQuestion() && openQuestion()->message().contains("S naredbenog retka"); }));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return openQuestion() && openQuestion()->message().contains("Iz reda"); }));
    answer(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(deckTitles(home), QStringList({"Iz reda", "S naredbenog retka"}));
}

TEST_F(HomeTest, ALibraryFolderGoneWhileRunningSaysOnlyWhatTheLearnerCanDo) {
    // A folder path with no space to wrap at, as a learner's support folder often is.
    const QString folderPath = files.dir.filePath("Skribbets-podaci-ucenika-na-ovom-racunalu-bez-razmaka/library");
    ASSERT_TRUE(QDir().mkpath(folderPath));
    FileLibraryRepository removable(folderPath);
    open(1280, 720, std::nullopt, &removable);
    // The first load has to succeed, so that the reload below meets a folder that disappeared
    // rather than one that never existed.
    ASSERT_FALSE(home->library().loadError());
    ASSERT_TRUE(QDir(folderPath).removeRecursively());
    ASSERT_TRUE(pumpUntilFinished(home->library().reload()));

    EmptyPanel* panel = content()->loadErrorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), LibraryFolderGoneError(folderPath).message());
    // The reassurance that the data remain saved, shown for the other load error, would be untrue
    // without the folder, so the second text has to be empty.
    EXPECT_EQ(panel->message(), "") << "nothing is saved on this device until the folder is back";
    QStringList lines;
    // Checks the labels the panel shows and leaves out those that hold a picture. An empty but
    // visible message label would add an empty string to lines and fail the comparison below.
    for (const QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel) && label->pixmap().isNull()) {
            // The label's text may contain kBreakPoint marks, which let a long path wrap. They are
            // removed before the text is compared with the plain title.
            lines << QString(label->text()).remove(kBreakPoint);
            // The whole sentence shows: the label is no wider than the panel and as tall as its text.
            EXPECT_LE(label->minimumSizeHint().width(), panel->contentsRect().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    EXPECT_EQ(lines, QStringList{panel->title()}) << "no empty line below the sentence";
    // The failed reload must not recreate the folder, or the learner would see an empty library
    // instead of the error.
    EXPECT_FALSE(QDir(folderPath).exists()) << "no empty library in its place";

    ASSERT_TRUE(QDir().mkpath(folderPath));
    QTest::mouseClick(panel->action(), Qt::LeftButton);
    // Waits for both conditions, since the old error may still be set while the retry is running.
    ASSERT_TRUE(pumpUntil([&] { return !home->library().isBusy() && !home->library().loadError(); }));
    // The panel may have been removed or just hidden, and either is accepted. The first operand
    // keeps a null panel from being dereferenced.
    EXPECT_FALSE(content()->loadErrorPanel() && content()->loadErrorPanel()->isVisible());
}

// ---- Back ----

TEST_F(HomeTest, TheBackAction) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("topic", "Fizika", "area")};
    store->saveOrganization(tree).waitForFinished();
    // Narrow enough for the app bar, whose back button is one of the ways back tried below.
    open(800, 600);

    struct Case {
        const char* name;
        int tab;
        std::optional<QString> category;
        // The input that asks for the step back. Rows differ in it, so the table covers keyboard,
        // mouse and app bar button as well as the starting places.
        std::function<void()> back;
        int expectedTab;
        std::optional<QString> expectedCategory;
    };
    const auto escape = [this] { QTest::keyClick(home, Qt::Key_Escape); };
    const auto altLeft = [this] { QTest::keyClick(home, Qt::Key_Left, Qt::AltModifier); };
    const auto mouseBack = [this] { QTest::mouseClick(content(), Qt::BackButton); };
    const auto barButton = [this] { QTest::mouseClick(appBar()->backButton(), Qt::LeftButton); };
    const Case cases[] = {
        {"progress, Escape", 3, std::nullopt, escape, 0, std::nullopt},
        {"more, mouse back button", 5, std::nullopt, mouseBack, 0, std::nullopt},
        {"library two levels deep", 2, QString("topic"), altLeft, 2, QString("area")},
        {"library at an area, app bar button", 2, QString("area"), barButton, 2, std::nullopt},
        {"library top level", 2, std::nullopt, altLeft, 0, std::nullopt},
        {"home while idle", 0, std::nullopt, escape, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows share one home screen, so each sets its own starting place. The tab comes first
        // because selecting the library returns it to the top level, which would drop a category
        // set earlier.
        home->controller().selectIndex(c.tab);
        home->controller().setCurrentCategory(c.category);
        pumpEvents();
        home->setFocus();
        // The app bar offers its button inside a library category and nowhere else, although the
        // other ways back also work from other destinations. In this table that is true of the two
        // rows with a category.
        EXPECT_EQ(appBar()->backButton()->isVisible(), c.tab == 2 && c.category.has_value()) << c.name;
        c.back();
        EXPECT_EQ(indexOf(home->controller().destination()), c.expectedTab) << c.name;
        EXPECT_EQ(home->controller().currentCategoryId(), c.expectedCategory) << c.name;
    }

    // While busy the back action does nothing.
    home->controller().select(Destination::Progress);
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    home->library().guarded([release] { return release->future(); });
    home->setFocus();
    // Progress would normally lead to Home, as in the first row. The destination staying put is
    // therefore due to the unfinished action.
    escape();
    EXPECT_EQ(home->controller().destination(), Destination::Progress);
    release->finish();
    ASSERT_TRUE(idle());
}

// ---- Pages and outside text ----

TEST_F(HomeTest, OutsideTextIsShownAsPlainText) {
    open();
    // The title looks like HTML. A QLabel left at its default format would detect that and render
    // it, hiding the tags and altering what the learner wrote.
    home->study(deck("deck-h", "<b>Podebljano</b> <img src=x>"));
    auto* page = qobject_cast<StudyPage*>(stack->top());
    ASSERT_NE(page, nullptr);
    auto* title = find<QLabel>(page, "page-title");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), "<b>Podebljano</b> <img src=x>");
    // A never studied deck is saved at once; the page can be left once that is done.
    ASSERT_TRUE(pumpUntil([&] { return !page->controller().saving(); }));
    // Leaving the page returns to the home screen and sets off work in the library, hence the wait
    // for idle before the labels are examined.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(stack->pushedCount(), 0);
    ASSERT_TRUE(idle());

    // Every label with text on the home screen (icons are pictures).
    for (QLabel* label : home->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        // QLabel guesses the format by default, so a new label with text on this screen has to be
        // set to plain text explicitly or it fails here.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

TEST_F(HomeTest, ASavedAiDeckOpensTheLibraryAtItsCategory) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt)};
    // Files the deck's id under "area" before the deck itself exists, so the category is known
    // from the first load.
    tree.documentCategories.set("deck-ai", "area");
    store->saveOrganization(tree).waitForFinished();
    open();
    BarLog bars(win.get());
    const SkribDocument saved = deck("deck-ai", "Stanica");
    // Saved after the first load, so the library does not list the deck until showSavedAiDeck()
    // has reloaded it. The last check depends on that reload.
    store->save(saved).waitForFinished();
    ASSERT_TRUE(pumpUntilFinished(home->showSavedAiDeck(saved)));
    EXPECT_EQ(home->controller().destination(), Destination::Library);
    // The level comes from the organization's entry for the deck's id, as the call itself passes
    // no category.
    EXPECT_EQ(home->controller().currentCategoryId(), std::optional<QString>("area"));
    EXPECT_EQ(bars.shown, (QList<std::pair<QString, int>>{{"Skup „Stanica” spremljen je u biblioteci (2 kartice).", 4000}}));
    EXPECT_EQ(deckTitles(home), QStringList{"Stanica"});
}

}  // namespace
