/*
 * Drives the deck editor page with mouse and keyboard events and checks what reaches the stored
 * decks and the category tree, as well as the texts and states the page shows. A test usually
 * seeds the library with saveTree and saveDeck, calls open, acts on the page's widgets and then
 * pumps the event loop until a condition such as closed holds, because reads, questions and saves
 * finish later than the click that starts them. Seeding comes before open; a tree saved after it
 * stands for a change the page has not seen. Two parameterized suites cover failing saves and the
 * shared font size, and a window that deletes its children on closing covers the page being
 * destroyed under its own close.
 */
#include "ui/editor/editor_test_support.h"

#include "domain/format_error.h"
#include "support/empty_library_store.h"
#include "ui/editor/all_fonts_panel.h"
#include "ui/editor/deck_details_section.h"
#include "ui/editor/new_category_dialog.h"
#include "ui/media/audio_control.h"
#include "ui/shell/busy_spinner.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace {

// ---- Opening, saving, leaving ----

TEST_F(EditorTest, ANewDeckIsTypedAndSavedWithItsTitleTrimmedAndNotFiled) {
    // One real category is stored so that "Nerazvrstano" is shown as the default choice and not
    // merely because the chooser has nothing else to offer.
    saveTree({samples::category("area-1", "Biologija", std::nullopt)});
    open();
    EXPECT_EQ(page->title(), "Novi skup");
    EXPECT_EQ(page->studyNote(), nullptr);
    EXPECT_EQ(page->saveCopyButton(), nullptr);
    EXPECT_EQ(page->cardsHeading()->text(), "1 kartica");
    EXPECT_EQ(page->details()->categoryBox()->currentText(), "Nerazvrstano");

    type(line(EditorController::Field::title), "  Stanica  ");
    type(editor(0, false), "Što je mitohondrij?");
    type(editor(0, true), "Elektrana stanice");
    EXPECT_TRUE(controller().isDirty());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));

    const QList<SkribDocument> stored = decks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].title, "Stanica");
    ASSERT_EQ(stored[0].cards.size(), 1);
    EXPECT_EQ(stored[0].cards[0].question.text, "Što je mitohondrij?");
    EXPECT_EQ(stored[0].cards[0].answer.text, "Elektrana stanice");
    EXPECT_EQ(stored[0].language, "hr");
    // The id of a new deck is not known beforehand, so it is taken from the stored deck. value()
    // gives an empty optional both for an absent key and for a stored empty one, so either form of
    // unfiled passes.
    EXPECT_FALSE(tree().documentCategories.value(stored[0].id).has_value());
}

TEST_F(EditorTest, ALetterTypedAndDeletedStillAsksAndDiscardingLeavesTheFileAsItWas) {
    saveDeck(samples::deck(3));
    const QByteArray before = deckFile("deck-1");
    // Without this guard a deck that was never written would compare equal to itself at the end,
    // and the test would pass on two missing files.
    ASSERT_NE(before, "<missing>");

    // Opened and closed at once: no question.
    open(samples::deck(3));
    EXPECT_EQ(page->title(), "Uredi skup");
    ASSERT_NE(page->studyNote(), nullptr);
    EXPECT_EQ(page->studyNote()->text(), "Spremanje promjena započinje novu sesiju učenja za ovaj skup.");
    ASSERT_NE(page->saveCopyButton(), nullptr);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(question(), nullptr);

    open(samples::deck(3));
    QLineEdit* title = line(EditorController::Field::title);
    // The backspace restores the exact title, yet the question must still come: an edit counts
    // because it was made, not because the text now differs from the stored one.
    type(title, "x");
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(title->text(), "Glavni gradovi");
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    EXPECT_EQ(question()->message(), "Promjene od posljednjeg spremanja neće biti sačuvane.");
    EXPECT_EQ(question()->actionButton()->text(), "Odbaci");
    answer(false);
    // A wrong close would arrive through the event loop, so pending events have to run before
    // closed is checked to be still false.
    pumpEvents();
    EXPECT_FALSE(closed);

    QTest::keyClick(title, Qt::Key_Left, Qt::AltModifier);  // the platform's back action
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(deckFile("deck-1"), before);
}

TEST_F(EditorTest, SavingAnUneditedDeckClosesWithoutWritingIt) {
    saveDeck(samples::deck(2));
    const QByteArray before = deckFile("deck-1");
    open(samples::deck(2));
    QTest::mouseClick(page->saveCardsButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(deckFile("deck-1"), before);
    // The sample's own time must survive. An edited deck gets a later updatedAt, so an unchanged
    // time shows that the save was skipped and not merely repeated with equal content.
    EXPECT_EQ(decks()[0].updatedAt, samples::time("2025-03-02T09:00:00Z"));
}

TEST_F(EditorTest, AnEditedDeckIsSavedOverTheStoredOneAndFiledInTheChosenCategory) {
    saveTree({samples::category("area-1", "Geografija", std::nullopt)});
    saveDeck(samples::deck(2));
    open(samples::deck(2));
    QComboBox* choice = page->details()->categoryBox();
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(1), "Geografija");
    // setCurrentIndex only moves the box; QComboBox emits activated for a user's choice alone. The
    // test therefore emits it by hand, or the controller would not learn of the selection. Index 0
    // is "Nerazvrstano", index 1 the stored area.
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_EQ(controller().categories().selectedId(), "area-1");
    type(editor(1, true), " (dopuna)");
    QTest::mouseClick(page->saveCardsButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    const QList<SkribDocument> stored = decks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].cards[1].answer.text, "Odgovor 2 (dopuna)");
    EXPECT_GT(stored[0].updatedAt, samples::time("2025-03-02T09:00:00Z"));
    EXPECT_EQ(tree().documentCategories.value("deck-1"), std::optional<QString>("area-1"));
}

// An empty library whose tree reads end without a result, as a read does when its worker is dropped.
class TreeDroppingStore : public EmptyLibraryStore {
public:
    // The returned future is already cancelled and finished and holds no result. Code waiting on
    // it is released but has no value to take, so it must check for one before reading it.
    QFuture<LibraryOrganization> organization() override {
        QPromise<LibraryOrganization> promise;
        promise.start();
        promise.future().cancel();
        promise.finish();
        return promise.future();
    }
};

TEST_F(EditorTest, ATreeReadEndingWithoutATreeCountsAsAFailedOne) {
    TreeDroppingStore dropping;
    // The store is swapped before open, so that the page's read of the tree already goes to the
    // dropping one.
    library = &dropping;
    open(std::nullopt, QString("area-1"));
    // An empty tree after a failed read proves nothing about the category, so the preselected id
    // is kept although the chooser can list only "Nerazvrstano". After a read that succeeds, an id
    // the tree lacks is replaced by the unfiled one.
    EXPECT_TRUE(controller().categories().organization().categories.isEmpty());
    EXPECT_EQ(controller().categories().selectedId(), "area-1") << "the preselected category stays";
    QComboBox* choice = page->details()->categoryBox();
    ASSERT_EQ(choice->count(), 1);
    EXPECT_EQ(choice->itemText(0), "Nerazvrstano");
    EXPECT_TRUE(choice->isVisible());
}

TEST_F(EditorTest, AnImportedCrLfTextIsSavedAsItWasUnlessItsSideIsEdited) {
    SkribDocument imported = samples::deck(2);
    for (SkribCard& card : imported.cards) {
        // Positions count both line-end characters: a and b are 0 and 1, CR and LF are 2 and 3, c
        // and d are 4 and 5. The range {4, 6}, its end excluded, makes "cd" bold.
        card.question.text = QStringLiteral("ab\r\ncd");
        card.question.boldRanges = {{4, 6}};
    }
    saveDeck(imported);
    open(imported);
    // Only the second card's question is touched. The first card goes through the same load and
    // save and must keep its CR LF, so passing through the editor must not by itself normalize a
    // text.
    type(editor(1, false), "x");
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; })) << barText(page).toStdString();
    const QList<SkribDocument> stored = decks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].cards[0].question.text, QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(stored[0].cards[0].question.boldRanges, (BoldRanges{{4, 6}}));
    // The edited side is stored with a single LF, so each later position drops by one: {4, 6}
    // becomes {3, 5}, still "cd". The x typed at the end lies at 5, outside the bold range.
    EXPECT_EQ(stored[0].cards[1].question.text, QStringLiteral("ab\ncdx"));
    EXPECT_EQ(stored[0].cards[1].question.boldRanges, (BoldRanges{{3, 5}}));
}

TEST_F(EditorTest, APreselectedCategoryMissingFromTheTreeBecomesUnfiled) {
    saveTree({samples::category("area-1", "Geografija", std::nullopt)});
    open(std::nullopt, QStringLiteral("gone"));
    // Here the tree was read and lacks the id, so the choice falls back to the unfiled one. The
    // fallback is not an edit: the editor stays clean and leaving it would need no question.
    EXPECT_EQ(controller().categories().selectedId(), "__unfiled__");
    EXPECT_EQ(page->details()->categoryBox()->currentText(), "Nerazvrstano");
    EXPECT_FALSE(controller().isDirty());
}

// How a save fails, and what the page says each time; the page stays open with its copy.
struct SaveFailure {
    // Also the last part of the generated test's name, so it must be unique within the suite and
    // made of letters, digits and underscores only.
    const char* name;
    // Runs once the page is open and before the save button is clicked, so it may edit the page or
    // change the library behind its back. Every case also edits the deck, as saving an unedited
    // one closes the page without writing.
    std::function<void(EditorTest&)> arrange;
    QString message;  // "{folder}" stands for the library folder
};
// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// SaveFailure. It prints the case's name in place of the raw bytes of the struct.
void PrintTo(const SaveFailure& f, std::ostream* os) { *os << f.name; }

const QString kGeneric = QStringLiteral("Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.");

class FailingSaveTest : public EditorTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(FailingSaveTest, ShowsTheSentenceAndStaysOpen) {
    saveTree({samples::category("area-1", "Geografija", std::nullopt)});
    saveDeck(samples::deck(2));
    const QByteArray before = deckFile("deck-1");
    // The preselected area matters to the case that empties the tree: the save then tries to file
    // the deck under a category that no longer exists.
    open(samples::deck(2), QStringLiteral("area-1"));
    GetParam().arrange(*this);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The folder is known only while the test runs, after the parameters were built, so its path
    // is put in here. replace() changes the string in place, hence the copy of the constant
    // parameter.
    const QString message = QString(GetParam().message).replace("{folder}", folder.path());
    ASSERT_TRUE(pumpUntil([&] { return barText(page) == message; })) << barText(page).toStdString();
    // The message can show before the work has wound down. The spinner and the save button follow
    // the busy flag, so they are checked only once the page is idle.
    ASSERT_TRUE(idle());
    pumpEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(controller().isDirty());
    EXPECT_FALSE(page->spinner()->isVisible());
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Editor, FailingSaveTest,
    ::testing::Values(
        SaveFailure{"BlankTitle",
                    [](EditorTest& t) {
                        // Three spaces and not an empty field: the check has to refuse a title
                        // that has nothing left once it is trimmed.
                        EditorTest& f = t;
                        EditorTest::replaceText(f.line(EditorController::Field::title), "   ");
                    },
                    QStringLiteral("Upiši naslov (najviše 200 znakova).")},
        SaveFailure{"EveryCardDeleted",
                    [](EditorTest& t) {
                        EditorTest& f = t;
                        // The first panel is deleted each time, as the next card moves up into its
                        // place. With two cards the count must be 1 after the pass with i = 0 and
                        // 0 after the pass with i = 1, and waiting for it keeps the next click off
                        // the old panel.
                        for (int i = 0; i < 2; ++i) {
                            QTest::mouseClick(f.panel(0)->deleteButton(), Qt::LeftButton);
                            // ASSERT_TRUE returns from this lambda alone. After a failure here the
                            // test body still goes on to click save, so a second failure about the
                            // message may follow the real one.
                            ASSERT_TRUE(EditorTest::waitForQuestion("Obrisati karticu?"));
                            EditorTest::answer(true);
                            ASSERT_TRUE(pumpUntil([&] { return f.page->cardList()->count() == 1 - i; }));
                        }
                        EXPECT_EQ(f.page->cardsHeading()->text(), "0 kartica");
                    },
                    QStringLiteral("Skup mora sadržavati 1–2000 kartica.")},
        SaveFailure{"EmptySide",
                    [](EditorTest& t) {
                        EditorTest& f = t;
                        // Only the answer of the first card is emptied, its question keeps its
                        // text: one empty side in the whole deck is enough to refuse the save.
                        QPlainTextEdit* answer = f.editor(0, true);
                        answer->setFocus();
                        answer->selectAll();
                        QTest::keyClick(answer, Qt::Key_Delete);
                    },
                    QStringLiteral("Svako pitanje i odgovor treba tekst, sliku ili zvučni zapis.")},
        SaveFailure{"DeckFileNotWritable",
                    [](EditorTest& t) {
                        // The nested folder makes deck-1.skribbet.tmp a directory that is not
                        // empty, which a plain directory removal could not clear away. The author
                        // edit gives the save something to write, so that it gets as far as the
                        // temporary file.
                        EditorTest& f = t;
                        // A folder where the atomic write puts its temporary file.
                        ASSERT_TRUE(QDir().mkpath(f.folder.file("deck-1.skribbet.tmp/inside")));
                        EditorTest::type(f.line(EditorController::Field::author), "Ana");
                    },
                    QStringLiteral("„{folder}/deck-1.skribbet.tmp” je mapa, a ne datoteka.")},
        SaveFailure{"CategoryGoneBeforeFiling",
                    [](EditorTest& t) {
                        EditorTest& f = t;
                        // The stored tree is emptied behind the page, which still holds the one it
                        // read on opening and keeps area-1 chosen. The loss comes to light only
                        // when the save files the deck.
                        f.saveTree({});
                        EditorTest::type(f.line(EditorController::Field::author), "Ana");
                    },
                    QStringLiteral("Odabrana kategorija ne postoji.")}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

// A save has two steps, writing the deck and then filing it, and a failure of the second does not
// undo the first. The page stays open, so the user can choose another category and save again.
TEST_F(EditorTest, AFailedFilingLeavesTheDeckWrittenAndASecondSaveFilesIt) {
    saveTree({samples::category("area-1", "Geografija", std::nullopt), samples::category("area-2", "Povijest", std::nullopt)});
    saveDeck(samples::deck(2));
    open(samples::deck(2), QStringLiteral("area-1"));
    // Only area-1 disappears, and only after the page has read the tree, so the page goes on
    // offering it until the filing is refused.
    saveTree({samples::category("area-2", "Povijest", std::nullopt)});
    type(line(EditorController::Field::author), "Ana");
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return barText(page) == "Odabrana kategorija ne postoji."; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(decks()[0].author, "Ana") << "the deck was written before the filing failed";
    EXPECT_FALSE(closed);

    // Filed under "Nerazvrstano" the second save succeeds.
    page->details()->categoryBox()->setCurrentIndex(0);
    // Emitted by hand, as the index set in code does not count as a user's choice; without it the
    // second save would still aim at area-1.
    emit page->details()->categoryBox()->activated(0);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_FALSE(tree().documentCategories.value("deck-1").has_value());
}

TEST_F(EditorTest, SaveAsCopyWritesATitledCopyAndLeavesTheOriginalUntouched) {
    saveDeck(samples::deck(2));
    const QByteArray before = deckFile("deck-1");
    open(samples::deck(2));
    // The spaces must go before the suffix is added. Were it added to the raw text, the title
    // would keep its leading spaces and have two before "(kopija)".
    replaceText(line(EditorController::Field::title), "  Gradovi Europe ");
    type(editor(0, false), "?");
    QTest::mouseClick(page->saveCopyButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(deckFile("deck-1"), before);
    const QList<SkribDocument> stored = decks();
    ASSERT_EQ(stored.size(), 2);
    // The order in which decks() lists the two is not relied on; the copy is whichever one is not
    // deck-1.
    const SkribDocument& copy = stored[0].id == "deck-1" ? stored[1] : stored[0];
    EXPECT_NE(copy.id, "deck-1");
    EXPECT_EQ(copy.title, "Gradovi Europe (kopija)");
    EXPECT_EQ(copy.cards[0].question.text, "Pitanje 1?");
    // The copy gets a new deck id, but its cards keep the ids they have in the original, so a card
    // id is unique only within its deck.
    EXPECT_EQ(copy.cards[0].id, "c1");
}

TEST_F(EditorTest, ARetriedSaveAsCopyAfterAFailedFilingWritesTheSameCopyAgain) {
    saveTree({samples::category("area-1", "Geografija", std::nullopt)});
    saveDeck(samples::deck(2));
    open(samples::deck(2), QStringLiteral("area-1"));
    saveTree({});  // the category goes before the copy is filed
    // Nothing has been edited yet. A plain save would close here without writing, whereas saving
    // as a copy still writes a deck.
    QTest::mouseClick(page->saveCopyButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return barText(page) == "Odabrana kategorija ne postoji."; }));
    ASSERT_TRUE(idle());
    ASSERT_EQ(decks().size(), 2) << "the copy was written before the filing failed";

    page->details()->categoryBox()->setCurrentIndex(0);
    emit page->details()->categoryBox()->activated(0);
    // This edit tells a copy written again from one merely left over from the first try. Together
    // with the count of two it shows that the retry goes to the same copy and does not add
    // another.
    type(line(EditorController::Field::author), "Ana");
    QTest::mouseClick(page->saveCopyButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    const QList<SkribDocument> stored = decks();
    ASSERT_EQ(stored.size(), 2) << "no second copy";
    const SkribDocument& copy = stored[0].id == "deck-1" ? stored[1] : stored[0];
    EXPECT_EQ(copy.author, "Ana") << "the retry wrote the copy again, with the later edit";
}

TEST_F(EditorTest, ClosingTheWindowWithUnsavedChangesAsksFirst) {
    saveDeck(samples::deck(2));
    open(samples::deck(2));
    // Clean: the window closes without a question.
    EXPECT_TRUE(win->close());
    EXPECT_EQ(question(), nullptr);
    // Closing only hid the window, so the same window and page can be shown again and used for the
    // unsaved case.
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));

    type(editor(0, false), "!");
    // close() returns false because the close is refused while the question is open. The answer
    // comes later through the event loop, so after "Odbaci" the page itself must close the window,
    // which is what the last wait checks.
    EXPECT_FALSE(win->close());
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(false);
    pumpEvents();
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(editor(0, false)->toPlainText(), "Pitanje 1!");

    EXPECT_FALSE(win->close());
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return !win->isVisible(); }));
}

// The program's window: closing it takes the application with it at once, as the host's window
// releases the engine while it closes.
class ProgramWindow : public QWidget {
protected:
    // The base class handles the event first, then the direct children are deleted while the close
    // is still running, so whoever called close() may come back to a destroyed page. Only direct
    // children are listed because each deletes its own; a recursive list would hold pointers
    // already freed. A refused close must not get this far, as the tests go on using the page
    // afterwards.
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }
};

class EditorInProgramWindowTest : public EditorTest {
protected:
    std::unique_ptr<QWidget> makeWindow(int w, int h) override {
        auto made = std::make_unique<ProgramWindow>();
        made->resize(w, h);
        made->show();
        QApplication::setActiveWindow(made.get());
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
};

TEST_F(EditorInProgramWindowTest, DiscardingAsTheWindowClosesTakesThePageWithIt) {
    saveDeck(samples::deck(2));
    const QByteArray before = deckFile("deck-1");
    open(samples::deck(2));
    // QPointer turns null when its object is destroyed, so it can still be asked at the end. The
    // plain page pointer dangles by then and must not be used after the discard.
    const QPointer<EditorPage> alive(page);
    type(editor(0, false), "!");
    EXPECT_FALSE(win->close());
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return !win->isVisible(); }));
    pumpEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(deckFile("deck-1"), before);
}

TEST_F(EditorInProgramWindowTest, ASaveAskedForWhileTheWindowWaitsClosesOnlyThePage) {
    saveDeck(samples::deck(2));
    open(samples::deck(2));
    type(editor(0, false), "!");
    EXPECT_FALSE(win->close());
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(false);
    // Declining the question has to drop the window's pending close as well. If it were
    // remembered, this save would take the window along when it closes the page.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(decks().first().cards[0].question.text, "Pitanje 1!");
    EXPECT_TRUE(win->close()) << "nothing left to ask about";
}

// ---- The busy flag ----

TEST_F(EditorTest, WhileBusyEveryControlIsDisabledButThePlayControls) {
    SkribDocument d = samples::deck(2);
    d.cards[0].question.audio = SharedBytes(FakeMediaHost::wav(1000));
    d.cards[0].question.audioType = QStringLiteral("audio/wav");
    saveDeck(d);
    open(d);
    SideEditor* side = panel(0)->side(false);
    ASSERT_NE(side->audioControl(), nullptr);
    // The pick is left unanswered, which keeps the page busy for as long as the checks below need.
    QTest::mouseClick(side->pickImageButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
    EXPECT_TRUE(controller().isBusy());
    EXPECT_TRUE(page->spinner()->isVisible());

    QStringList enabled;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // A scroll bar is a QAbstractSlider too, so it passes this test and is taken out again
        // below, as scrolling stays possible. The back button is left out because it is checked by
        // its effect, and the play controls because they must stay enabled. Names are gathered
        // instead of a count so that a failure says which control was missed.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                             qobject_cast<QComboBox*>(w);
        if (!control || qobject_cast<QScrollBar*>(w) || !w->isVisibleTo(page) || !w->isEnabled() ||
            w == page->backButton())
            continue;
        if (side->audioControl()->isAncestorOf(w)) continue;
        enabled << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
    }
    EXPECT_TRUE(enabled.isEmpty()) << enabled.join(", ").toStdString();
    EXPECT_TRUE(side->audioControl()->button()->isEnabled());

    // The back arrow does nothing while busy.
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(question(), nullptr);
    // The deck is clean, so outside the busy state this click would have closed the page at once
    // without asking. That it stays open shows that the click was ignored.
    EXPECT_FALSE(closed);

    picker->answer(std::nullopt);  // cancelled: nothing changes
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller().isDirty());
    EXPECT_TRUE(side->pickImageButton()->isEnabled());
    EXPECT_TRUE(line(EditorController::Field::title)->isEnabled());
}

// ---- Cards ----

TEST_F(EditorTest, DeletingTheThirdOfFiveCardsKeepsTheOtherFieldsTheirTextAndCursor) {
    saveDeck(samples::deck(5));
    open(samples::deck(5));
    // The view on the cards, so that all five lie near it and none is let go for its distance.
    page->scrollArea()->verticalScrollBar()->setValue(
        page->cardList()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y());
    pumpEvents();
    // The pointers are kept to compare identity later: equal text alone would not tell a kept
    // field from one built anew.
    QList<QPlainTextEdit*> fields;
    for (int i = 0; i < 5; ++i) fields << editor(i, false);
    // Card 4's question: a letter typed in the middle, which the undo history holds.
    QPlainTextEdit* fourth = fields[3];
    fourth->setFocus();
    QTextCursor cursor = fourth->textCursor();
    // Position 3 lies after "Pit", so the typed X gives "PitXanje 4" and leaves the cursor at 4. A
    // cursor at the start or the end could not be told from one that had been reset.
    cursor.setPosition(3);
    fourth->setTextCursor(cursor);
    QTest::keyClicks(fourth, "X");
    EXPECT_EQ(fourth->toPlainText(), "PitXanje 4");
    EXPECT_EQ(fourth->textCursor().position(), 4);

    QTest::mouseClick(panel(2)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Obrisati karticu?"));
    EXPECT_EQ(question()->message(), "Kartica 3 uklonit će se iz ovog skupa.");
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return page->cardList()->count() == 4; }));
    pumpEvents();

    EXPECT_EQ(page->cardsHeading()->text(), "4 kartice");
    // Maps each new position to the old one. Index 2 was deleted, so the new third field must be
    // the old fourth, fields[3], while its header is renumbered to "Kartica 3".
    const QList<int> kept = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor(i, false), fields[kept[i]]) << "the same field, not a new one";
        EXPECT_EQ(panel(i)->header()->text(), QStringLiteral("Kartica %1").arg(i + 1));
    }
    EXPECT_EQ(fourth->toPlainText(), "PitXanje 4");
    EXPECT_EQ(fourth->textCursor().position(), 4);
    // Setting the text anew would clear the undo history and move the cursor, so these checks
    // catch a field that was kept but filled again.
    EXPECT_TRUE(fourth->document()->isUndoAvailable());
    EXPECT_FALSE(panel(0)->upButton()->isEnabled());
    EXPECT_TRUE(panel(0)->downButton()->isEnabled());
    EXPECT_FALSE(panel(3)->downButton()->isEnabled());

    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    QStringList ids, questions;
    // The list is held in a variable because looping over decks()[0].cards directly would, before
    // C++23, leave the loop reading from a temporary already destroyed.
    const auto stored = decks();
    for (const SkribCard& c : stored[0].cards) ids << c.id, questions << c.question.text;
    EXPECT_EQ(ids, QStringList({"c1", "c2", "c4", "c5"}));
    EXPECT_EQ(questions, QStringList({"Pitanje 1", "Pitanje 2", "PitXanje 4", "Pitanje 5"}));
}

TEST_F(EditorTest, MovingACardKeepsItsPanelAndRenumbers) {
    saveDeck(samples::deck(3));
    open(samples::deck(3));
    CardPanel* second = panel(1);
    QPlainTextEdit* field = editor(1, true);
    QTest::mouseClick(second->upButton(), Qt::LeftButton);
    // The panel and its field are the same objects in a new place; only the header and the move
    // buttons are updated. The move is complete when the click returns, so nothing is pumped here.
    EXPECT_EQ(panel(0), second);
    EXPECT_EQ(editor(0, true), field);
    EXPECT_EQ(second->header()->text(), "Kartica 1");
    EXPECT_FALSE(second->upButton()->isEnabled());
    QTest::mouseClick(panel(2)->downButton(), Qt::LeftButton);  // the last one: disabled
    QStringList ids;
    for (const auto& c : controller().cards()) ids << c->id;
    EXPECT_EQ(ids, QStringList({"c2", "c1", "c3"}));
}

TEST_F(EditorTest, AddingCardsStopsAtTwoThousand) {
    // One card short of the limit, so a single click reaches it. The bound is the one named when a
    // save is refused, 1–2000 cards.
    SkribDocument d = samples::deck(1999);
    saveDeck(d);
    open(d);
    ASSERT_TRUE(page->addCardButton()->isEnabled());
    QTest::mouseClick(page->addCardButton(), Qt::LeftButton);
    EXPECT_EQ(page->cardsHeading()->text(), "2000 kartica");
    EXPECT_FALSE(page->addCardButton()->isEnabled());
    EXPECT_LT(page->cardList()->builtCount(), 30) << "panels are made as they come into view";
}

TEST_F(EditorTest, TheCardsHeadingTakesTheFormOfItsNumber) {
    // Starting at ten makes the fifteen clicks cover 11 to 25. The last digit alone does not
    // decide the form: 12 to 14 take "kartica" although 22 to 24 take "kartice", and 21 and 25 go
    // back to "kartica".
    SkribDocument d = samples::deck(10);
    saveDeck(d);
    open(d);
    EXPECT_EQ(page->cardsHeading()->text(), "10 kartica");
    const QStringList expected = {"11 kartica", "12 kartica", "13 kartica", "14 kartica", "15 kartica",
                                  "16 kartica", "17 kartica", "18 kartica", "19 kartica", "20 kartica",
                                  "21 kartica", "22 kartice", "23 kartice", "24 kartice", "25 kartica"};
    QStringList shown;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::mouseClick(page->addCardButton(), Qt::LeftButton);
        shown << page->cardsHeading()->text();
    }
    EXPECT_EQ(shown, expected);
    // Going down from 25 to 24 crosses a change of form, so this also shows that the heading is
    // worked out anew on a deletion and not only on an addition.
    QTest::mouseClick(panel(0)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Obrisati karticu?"));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return page->cardsHeading()->text() == "24 kartice"; }))
        << page->cardsHeading()->text().toStdString();
}

TEST_F(EditorTest, WithOneCardNeitherMoveIsOffered) {
    open();
    EXPECT_FALSE(panel(0)->upButton()->isEnabled());
    EXPECT_FALSE(panel(0)->downButton()->isEnabled());
    // The only card may be deleted although a deck without cards cannot be saved; that rule is
    // applied on saving, not here.
    EXPECT_TRUE(panel(0)->deleteButton()->isEnabled());
}

// The rows of "Veličina slova za sve kartice" for the question sizes of a deck's cards.
struct FontRowCase {
    const char* name;
    // One entry for each card, so the length also sets the size of the deck. An empty entry is a
    // card without a size of its own, which counts as 24.
    QList<std::optional<double>> questionSizes;
    QString label;
    // A slider cannot show a mixture, so it is expected at 24 when the sizes differ.
    int slider;
};
void PrintTo(const FontRowCase& c, std::ostream* os) { *os << c.name; }

class FontRowTest : public EditorTest, public ::testing::WithParamInterface<FontRowCase> {};

TEST_P(FontRowTest, ShowsTheSharedSizeOrThatTheyDiffer) {
    SkribDocument d = samples::deck(int(GetParam().questionSizes.size()));
    for (int i = 0; i < d.cards.size(); ++i) d.cards[i].question.fontSize = GetParam().questionSizes[i];
    // The document is handed straight to the page and never stored, as nothing is saved in this
    // test.
    open(d);
    EXPECT_EQ(page->allFonts()->rowLabel(false)->text(), GetParam().label);
    EXPECT_EQ(page->allFonts()->slider(false)->value(), GetParam().slider);
    EXPECT_EQ(page->allFonts()->rowLabel(true)->text(), "Svi odgovori · 24");
}

// Sizes are compared after an unset one is taken as 24, so unset and 24.0 count as one size while
// 30, 40, 30 differ. A half is rounded up for both the label and the slider, 30.5 giving 31. A
// deck without cards falls back to 24 as well.
INSTANTIATE_TEST_SUITE_P(
    Editor, FontRowTest,
    ::testing::Values(FontRowCase{"AllThirty", {30.0, 30.0, 30.0}, "Sva pitanja · 30", 30},
                      FontRowCase{"OneAtForty", {30.0, 40.0, 30.0}, "Sva pitanja · različite veličine", 24},
                      FontRowCase{"NoneSetIsTwentyFour", {std::nullopt, std::nullopt}, "Sva pitanja · 24", 24},
                      FontRowCase{"NoneAndTwentyFourAreOneSize", {std::nullopt, 24.0}, "Sva pitanja · 24", 24},
                      FontRowCase{"HalfSizesRound", {30.5}, "Sva pitanja · 31", 31},
                      FontRowCase{"NoCards", {}, "Sva pitanja · 24", 24}),
    [](const ::testing::TestParamInfo<FontRowCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, TheQuestionsSliderSetsEveryQuestionAndCardsAddedLater) {
    SkribDocument d = samples::deck(2);
    d.cards[1].question.fontSize = 40;
    d.cards[0].answer.fontSize = 20;
    open(d);
    EXPECT_EQ(page->allFonts()->rowLabel(false)->text(), "Sva pitanja · različite veličine");
    // QSlider emits valueChanged from setValue itself, so unlike the category box it needs no
    // signal sent by hand.
    page->allFonts()->slider(false)->setValue(36);
    EXPECT_EQ(page->allFonts()->rowLabel(false)->text(), "Sva pitanja · 36");
    for (const auto& c : controller().cards()) EXPECT_EQ(c->question.fontSize, 36.0);
    EXPECT_EQ(controller().cards()[0]->answer.fontSize, 20.0) << "answers stay as they were";
    EXPECT_EQ(panel(1)->side(false)->fontLabel()->text(), "PITANJE · veličina slova: 36");
    EXPECT_EQ(panel(1)->side(false)->fontSlider()->value(), 36);

    QTest::mouseClick(page->addCardButton(), Qt::LeftButton);
    // The size is remembered for questions to come, not just written into the cards that exist.
    // The new answer stays unset because the answers' slider was not moved.
    EXPECT_EQ(controller().cards()[2]->question.fontSize, 36.0);
    EXPECT_FALSE(controller().cards()[2]->answer.fontSize.has_value());
    // The first answer is at 20 and the others count as 24, so the row still reports different
    // sizes.
    EXPECT_EQ(page->allFonts()->rowLabel(true)->text(), "Svi odgovori · različite veličine");

    QTest::mouseClick(page->allFonts()->resetButton(), Qt::LeftButton);
    for (const auto& c : controller().cards()) {
        EXPECT_FALSE(c->question.fontSize.has_value());
        EXPECT_FALSE(c->answer.fontSize.has_value());
    }
    QTest::mouseClick(page->addCardButton(), Qt::LeftButton);
    // The reset must also forget the size remembered for new cards, or this fourth card would come
    // up at 36.
    EXPECT_FALSE(controller().cards()[3]->question.fontSize.has_value());
    EXPECT_EQ(page->allFonts()->rowLabel(false)->text(), "Sva pitanja · 24");
}

TEST_F(EditorTest, ASidesSliderAndDefaultButtonSetItsOwnSize) {
    open(samples::deck(2));
    SideEditor* side = panel(0)->side(true);
    EXPECT_EQ(side->fontLabel()->text(), "ODGOVOR · veličina slova: 24");
    side->fontSlider()->setValue(50);
    EXPECT_EQ(controller().cards()[0]->answer.fontSize, 50.0);
    EXPECT_EQ(side->fontLabel()->text(), "ODGOVOR · veličina slova: 50");
    EXPECT_EQ(side->field()->editor()->font().pixelSize(), 50);
    EXPECT_EQ(page->allFonts()->rowLabel(true)->text(), "Svi odgovori · različite veličine");
    QTest::mouseClick(side->defaultFontButton(), Qt::LeftButton);
    // The button removes the card's own size and does not store 24. The slider shows 24 either
    // way, so only the empty value tells the two apart.
    EXPECT_FALSE(controller().cards()[0]->answer.fontSize.has_value());
    EXPECT_EQ(side->fontSlider()->value(), 24);
}

// ---- Categories ----

TEST_F(EditorTest, ACategoryCreatedOnTheSpotSurvivesADiscardedEditor) {
    saveTree({samples::category("area-1", "Biologija", std::nullopt), samples::category("area-2", "Kemija", std::nullopt, 1)});
    open();
    QTest::mouseClick(page->details()->createButton(1), Qt::LeftButton);
    // The cast gives null both when no dialog opened and when some other overlay is on top, so the
    // check below covers both.
    auto* dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Nova tema");
    ASSERT_NE(dialog->parentBox(), nullptr);
    EXPECT_EQ(dialog->parentBox()->currentText(), "Biologija") << "the first area when none is chosen";

    // A sibling's name in other letter case, or a blank one, is refused in the dialog.
    saveTree({samples::category("area-1", "Biologija", std::nullopt), samples::category("area-2", "Kemija", std::nullopt, 1),
              samples::category("topic-1", "Stanice", QStringLiteral("area-1"))});
    // (The dialog checks the tree the page holds; the fresh tree is checked again on writing.)
    QTest::keyClicks(dialog->nameField(), "   ");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorLabel()->text(), "Upiši naziv.");
    dialog->nameField()->clear();
    // Trimmed and compared without regard to case this is "Stanice", which the stored tree now has
    // under Biologija, the parent offered by default.
    QTest::keyClicks(dialog->nameField(), " stanice ");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // The page's tree was read before topic-1 was stored, so the dialog lets the name through. The
    // refusal comes from the check made on writing, and so it appears in the page's bar and not in
    // the dialog.
    ASSERT_TRUE(pumpUntil([&] { return barText(page) == "Ovaj naziv već postoji na odabranoj razini."; }));
    ASSERT_TRUE(idle());

    QTest::mouseClick(page->details()->createButton(1), Qt::LeftButton);
    dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    dialog->parentBox()->setCurrentIndex(1);
    QTest::keyClicks(dialog->nameField(), "Kiseline");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(idle());
    // The two leading spaces are part of the entry's text and mark a topic one level below its
    // area.
    ASSERT_TRUE(pumpUntil([&] { return page->details()->categoryBox()->currentText() == "  Kiseline"; }));
    EXPECT_TRUE(controller().isDirty());
    QStringList entries;
    for (int i = 0; i < page->details()->categoryBox()->count(); ++i) entries << page->details()->categoryBox()->itemText(i);
    // "Stanice" was added behind the page and is listed too, so the chooser now shows the tree as
    // stored and not the old one with a single entry added. Each area is followed by its own
    // topics.
    EXPECT_EQ(entries, QStringList({"Nerazvrstano", "Biologija", "  Stanice", "Kemija", "  Kiseline"}));

    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Odbaciti promjene?"));
    answer(true);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    const LibraryOrganization stored = tree();
    // Set only by an entry of the right name, so it stays false when the category is missing as
    // well as when its parent or its order is wrong. The order is 0 because it is the first child
    // of area-2.
    bool found = false;
    for (const LibraryCategory& c : stored.categories)
        if (c.name() == "Kiseline") found = c.parentId() == std::optional<QString>("area-2") && c.sortOrder() == 0;
    EXPECT_TRUE(found);
    // The category was written as soon as the dialog was accepted, while the deck waits for a
    // save. Discarding therefore loses the deck alone.
    EXPECT_TRUE(decks().isEmpty());
}

TEST_F(EditorTest, ANewCategoryNameOfASiblingIsRefusedInTheDialog) {
    saveTree({samples::category("area-1", "Biologija", std::nullopt)});
    open();
    QTest::mouseClick(page->details()->createButton(0), Qt::LeftButton);
    auto* dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Novo područje");
    EXPECT_EQ(dialog->parentBox(), nullptr);
    QTest::keyClicks(dialog->nameField(), "  BIOLOGIJA ");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // This sibling was already in the tree the page had read, so the dialog refuses the name
    // itself and stays open for another try. Spaces at the ends and letter case do not make a name
    // different.
    EXPECT_EQ(dialog->errorLabel()->text(), "Ovaj naziv već postoji na odabranoj razini.");
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    pumpEvents();
    EXPECT_FALSE(controller().isDirty());
}

TEST_F(EditorTest, ANewTopicHangsUnderTheAreaChosenForTheDeck) {
    saveTree({samples::category("area-1", "Biologija", std::nullopt), samples::category("area-2", "Kemija", std::nullopt, 1),
              samples::category("topic-1", "Stanice", QStringLiteral("area-1"))});
    open(std::nullopt, QStringLiteral("area-2"));
    EXPECT_EQ(page->details()->categoryBox()->currentText(), "Kemija");
    QTest::mouseClick(page->details()->createButton(1), Qt::LeftButton);
    auto* dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    // The area chosen for the deck comes before the first area in the list, which is the default
    // only when none is chosen.
    EXPECT_EQ(dialog->parentBox()->currentText(), "Kemija");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    pumpEvents();

    // A subtopic offers the topics; with a topic chosen for the deck, that topic.
    QComboBox* choice = page->details()->categoryBox();
    // The entries carry the category id as their data, so the topic is found by id and the test
    // does not depend on its place in the list.
    choice->setCurrentIndex(choice->findData("topic-1"));
    emit choice->activated(choice->currentIndex());
    QTest::mouseClick(page->details()->createButton(2), Qt::LeftButton);
    dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Nova podtema");
    // Only topics can be the parent of a subtopic, so the two areas are left out and the single
    // topic remains.
    ASSERT_EQ(dialog->parentBox()->count(), 1);
    EXPECT_EQ(dialog->parentBox()->currentText(), "  Stanice");
}

TEST_F(EditorTest, SubtopicsNeedATopicFirst) {
    saveTree({samples::category("area-1", "Biologija", std::nullopt)});
    open();
    QTest::mouseClick(page->details()->createButton(2), Qt::LeftButton);
    // The stored area is no help, as a subtopic needs a topic above it. The page says so in its
    // bar and opens no dialog that would have an empty parent list.
    EXPECT_EQ(barText(page), "Najprije napravi temu u području.");
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
}

TEST_F(EditorTest, TopicsAndSubtopicsNeedAParentFirst) {
    // No tree was saved, so there is not even an area under which a topic could hang.
    open();
    QTest::mouseClick(page->details()->createButton(1), Qt::LeftButton);
    EXPECT_EQ(barText(page), "Najprije napravi područje.");
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
}

// ---- Cover ----

TEST_F(EditorTest, CoverFromACardWithoutPicturesSaysSo) {
    open(samples::deck(2));
    QTest::mouseClick(page->details()->coverFromCardButton(), Qt::LeftButton);
    EXPECT_EQ(barText(page), "Ovaj skup još nema slika u karticama.");
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
    // The click that only brings up the message must not count as an edit, or leaving the page
    // would ask about changes nobody made.
    EXPECT_FALSE(controller().isDirty());
}

}  // namespace
