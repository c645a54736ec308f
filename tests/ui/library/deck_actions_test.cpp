/*
 * Drives the buttons on a deck tile and checks what each leaves behind in the store, on the tile,
 * in the message bar or on the page stack. SetUp fills the store with a two-level category tree
 * and two unfiled decks; a test then calls open() and presses buttons through click(). Actions run
 * asynchronously, so settled() comes before the stored result is read. Where an action opens a
 * dialog, the test answers it first, because the action ends only after that.
 */
#include "ui/library/library_fixture.h"

#include "support/scoped_time_zone.h"

#include "ui/library/deck_overview_page.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/editor/editor_page.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"

namespace {

class DeckActionsTest : public LibraryScreenTest {
protected:
    // The tiles show local days.
    const ScopedTimeZone zagreb{"Europe/Zagreb"};

    // Runs before open(), so the first load already finds the tree and the decks. Neither deck is
    // entered in documentCategories, which puts both on the top level.
    void SetUp() override {
        LibraryScreenTest::SetUp();
        LibraryOrganization tree;
        tree.categories = {category("area", "Biologija", std::nullopt), category("topic", "Stanica", QString("area"))};
        store->saveOrganization(tree).waitForFinished();
        SkribDocument d = deck("deck-a", "Anatomija");
        // This is text carried by the deck itself and is independent of the tree: the tile shows
        // "Medicina" although the deck is unfiled.
        d.category = "Medicina";
        d.updatedAt = samples::time("2025-03-04T10:00:00Z");
        storeDeck(d);
        SkribDocument plain = deck("deck-b", "Botanika");
        plain.updatedAt = samples::time("2025-12-31T23:30:00Z");  // 1 January in Zagreb
        storeDeck(plain);
    }
    // A failed ASSERT leaves only this helper, not the calling test, so later lines of the test
    // still run.
    void click(const QString& deckTitle, const QString& button) {
        DeckTile* t = deckTile(deckTitle);
        ASSERT_NE(t, nullptr);
        QPushButton* b = t->button(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(DeckActionsTest, TilesShowCountsChangeDateAndProgress) {
    open();
    EXPECT_EQ(deckTile("Anatomija")->lines(), (QStringList{"2 kartice • Medicina", "Izmjena: 4.3.2025."}));
    // 23:30 UTC is 00:30 the next day in Zagreb's winter time, so a tile that used the UTC date
    // would show 31.12.2025.
    EXPECT_EQ(deckTile("Botanika")->lines(), (QStringList{"2 kartice", "Izmjena: 1.1.2026."}));
    EXPECT_EQ(deckTile("Anatomija")->button("deck-study")->text(), "Uči");
    ASSERT_NE(deckTile("Anatomija")->button("deck-overview-deck-a"), nullptr);
    EXPECT_EQ(deckTile("Anatomija")->button("deck-share")->accessibleName(), "Podijeli");
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), "library-deck-tiles"));

    // A finished run: both sides of the count, "Završeno", and "Uči" again.
    const SkribDocument a = store->list().result().constLast();
    // The 2 equals the number of cards in the deck, which makes the tile read "2 / 2" and the run
    // finished. The revision is computed from the stored deck so that the session belongs to its
    // present content.
    StudySession done(a.id, skribDocumentRevision(a), 2, {}, {});
    store->saveSession(done).waitForFinished();
    // The session went straight into the store, past the screen, so the library has to load again
    // before the tile can show it.
    home->library().reload();
    ASSERT_TRUE(settled());
    EXPECT_EQ(deckTile(a.title)->lines().last(), "2 / 2 naučeno • Završeno");
    EXPECT_EQ(deckTile(a.title)->button("deck-study")->text(), "Uči");
}

TEST_F(DeckActionsTest, ResetStartsANewRunAndSaysSo) {
    open();
    BarLog bars(win.get());
    click("Anatomija", "deck-reset-deck-a");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }));
    EXPECT_EQ(bars.texts(), QStringList{"Napredak skupa „Anatomija” vraćen je na početak."});
    // A reset deck differs from one never studied: it has a run at zero, with a progress line and
    // "Nastavi učiti", whereas an untouched tile ends with the date and offers "Uči".
    EXPECT_EQ(deckTile("Anatomija")->lines().last(), "0 / 2 naučeno");
    EXPECT_EQ(deckTile("Anatomija")->button("deck-study")->text(), "Nastavi učiti");
}

TEST_F(DeckActionsTest, MoveFilesTheDeckAndNerazvrstanoUnfilesIt) {
    open();
    click("Anatomija", "deck-move");
    ASSERT_TRUE(waitForDialog<ChoiceDialog>());
    EXPECT_EQ(dialog<ChoiceDialog>()->title(), "Premjesti „Anatomija”");
    // The unfiled choice comes first, and a subcategory is indented by two spaces below its
    // parent.
    EXPECT_EQ(dialog<ChoiceDialog>()->labels(), (QStringList{"Nerazvrstano", "Biologija", "  Stanica"}));
    ASSERT_TRUE(dialog<ChoiceDialog>()->choose("topic"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedTree().documentCategories.value("deck-a"), QString("topic"));
    // The top level lists only unfiled decks, so the moved one disappears from it.
    EXPECT_EQ(deckTitles(), QStringList{"Botanika"});

    // The deck's tile now exists only two levels down, and click() finds just what is on the
    // current level.
    enter("Biologija");
    enter("Stanica");
    click("Anatomija", "deck-move");
    ASSERT_TRUE(waitForDialog<ChoiceDialog>());
    // This is the value behind "Nerazvrstano". It is never stored as a category id; choosing it
    // removes the deck's entry from the map.
    ASSERT_TRUE(dialog<ChoiceDialog>()->choose("__unfiled__"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(storedTree().documentCategories.contains("deck-a"));
}

TEST_F(DeckActionsTest, ExportWritesTheFileOrNothingWhenCancelled) {
    open();
    BarLog bars(win.get());
    // No save answer is set yet, which stands for a cancelled picker: the request is made, but no
    // message follows.
    click("Anatomija", "deck-export");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bars.texts().isEmpty());
    EXPECT_EQ(picker->requests.last().title, "Izvezi skup kartica");

    picker->saveAnswer = files.dir.filePath("Anatomija.skribbet");
    click("Anatomija", "deck-export");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return bars.texts().contains("Dokument je izvezen."); }));
    QFile written(files.dir.filePath("Anatomija.skribbet"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(SkribDocument::decode(written.readAll()).title, "Anatomija");
}

TEST_F(DeckActionsTest, DeleteAsksAndRemovesEvenADeckStoredUnderAnotherName) {
    // A deck whose file is not named after its id (copied in by hand).
    SkribDocument odd = deck("deck-odd", "Zoologija");
    // Put straight into the folder under a name that does not match the id, so deletion cannot
    // rely on building the file name from "deck-odd".
    folder.put("kopija.skribbet", encodeSkribArchive(odd));
    open();
    click("Anatomija", "deck-delete");
    ASSERT_TRUE(waitForQuestion("Obrisati skup?"));
    EXPECT_EQ(openQuestion()->message(), "Skup „Anatomija” i njegov napredak bit će obrisani iz ove aplikacije.");
    QTest::mouseClick(openQuestion()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // Two decks from SetUp and the odd one make three; cancelling leaves all of them.
    EXPECT_EQ(store->list().result().size(), 3);

    click("Zoologija", "deck-delete");
    ASSERT_TRUE(waitForQuestion("Obrisati skup?"));
    QTest::mouseClick(openQuestion()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(deckTitles().contains("Zoologija"));
    // A second store on the same folder sees only the files, so this fails if the deck was dropped
    // just from the first store's memory.
    EXPECT_EQ(folder.openStore()->list().result().size(), 2) << "gone after a restart too";
}

TEST_F(DeckActionsTest, ShareOpensTheShareDialogWhichAsksTheHost) {
    open();
    click("Anatomija", "deck-share");
    ASSERT_TRUE(waitForDialog<DesktopShareDialog>());
    // Both conditions are needed: the host has received the file, and the dialog has finished its
    // work and can be closed.
    ASSERT_TRUE(pumpUntil([&] { return !host.shared.isEmpty() && !dialog<DesktopShareDialog>()->isBusy(); }, 60000));
    EXPECT_EQ(host.shared.first().second, "Anatomija");
    EXPECT_TRUE(host.shared.first().first.endsWith("/Anatomija.skribbet"));
    EXPECT_TRUE(home->library().isBusy()) << "the dialog runs inside the guarded action";
    // The guarded action lasts as long as the dialog, so settled() can be reached only after
    // closing it.
    dialog<DesktopShareDialog>()->closeButton()->click();
    ASSERT_TRUE(settled());
}

TEST_F(DeckActionsTest, StudyEditPreviewAndCopyReachTheirPages) {
    QStringList hooked;
    open();
    // The preview opens over the home page; the copy is stored beside the deck and told of.
    click("Anatomija", "deck-overview-deck-a");
    // Outcomes are collected as text and compared together below, so a preview that did not open
    // shows up as a missing entry.
    if (auto* preview = qobject_cast<DeckOverviewPage*>(stack->top())) {
        hooked << "preview " + preview->document().title;
        // Leaves the preview so that the following clicks act on the library again.
        preview->requestBack();
    }
    ASSERT_TRUE(settled());
    BarLog bars(win.get());
    const qsizetype before = store->list().result().size();
    click("Anatomija", "deck-copy");
    ASSERT_TRUE(settled());
    // A copy counts only if exactly one deck was added and exactly one message, naming the deck,
    // was shown.
    if (store->list().result().size() == before + 1 && bars.texts().size() == 1 && bars.texts().first().contains("Anatomija"))
        hooked << "copy Anatomija";
    EXPECT_EQ(hooked, (QStringList{"preview Anatomija", "copy Anatomija"}));
    click("Anatomija", "deck-study");
    // Read without a wait: the study page must be on the stack as soon as the click returns.
    auto* study = qobject_cast<StudyPage*>(stack->top());
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->findChild<QLabel*>("page-title")->text(), "Anatomija");
    // The opening save ends before the page can be left.
    ASSERT_TRUE(pumpUntil([&] { return !study->controller().saving(); }));
    QTest::mouseClick(study->findChild<QPushButton*>("page-back"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    click("Anatomija", "deck-edit");
    ASSERT_NE(qobject_cast<EditorPage*>(stack->top()), nullptr);
}

}  // namespace
