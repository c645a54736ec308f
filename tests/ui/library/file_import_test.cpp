/*
 * Drives imports through the library screen: files picked by the user, area packs saved and read
 * back, and files handed over from outside. Tests fill the store before open(), set the picker's
 * answer before the click that asks for it, and wait for the work to settle or a dialog to appear
 * before reading results. Picked documents and decks go straight in, packs pass through
 * PackImportDialog, and a handed-over deck waits for a question to be confirmed. Outcomes are
 * checked in the store, on the screen, or in both.
 */
#include "ui/library/library_fixture.h"

#include "support/office_samples.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/editor/editor_page.h"

#include <QCheckBox>

namespace {

class FileImportTest : public LibraryScreenTest {
protected:
    // Returns the path even when opening fails, because a fatal assertion can't be used in a
    // function that returns a value. The QFile destructor closes the file, so its bytes are
    // flushed before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = files.dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Sorted so that expectations don't depend on the order the store lists decks in. Duplicate
    // titles are kept, which the pack test relies on when it counts copies.
    QStringList storedTitles() {
        QStringList titles;
        for (const SkribDocument& d : store->list().result()) titles << d.title;
        titles.sort();
        return titles;
    }
};

TEST_F(FileImportTest, WordAndPowerPointFilesBecomeDecksWithoutAQuestion) {
    open();
    // Starts away from the library, and nothing later in the test selects it, so the destination
    // check at the end shows that importing switched the screen.
    home->controller().select(Destination::Home);
    picker->openAnswer = write("Stanica.docx", office_samples::docx(office_samples::paragraph("Jezgra je središte stanice.")));
    home->import();
    ASSERT_TRUE(settled());
    EXPECT_EQ(openQuestion(), nullptr);
    picker->openAnswer = write("Predavanje.pptx", office_samples::pptx({{"Mitoza", "Dioba stanice"}, {"Mejoza"}}));
    QTest::mouseClick(pageButton("library-import"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // The titles come from the file names, not from the text inside: the document holds only a
    // sentence about the nucleus, yet its deck is called "Stanica".
    EXPECT_EQ(storedTitles(), (QStringList{"Predavanje", "Stanica"}));
    EXPECT_EQ(home->controller().destination(), Destination::Library);
    EXPECT_EQ(deckTitles().size(), 2) << "both unfiled, shown at the top level";
}

TEST_F(FileImportTest, APickedDeckIsFiledInTheCategoryShown) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Biologija", std::nullopt)};
    // Saving is asynchronous; without the wait, open() could read the store before the category is
    // there.
    store->saveOrganization(tree).waitForFinished();
    open();
    enter("Biologija");
    picker->openAnswer = files.deck("s.skribbet", "deck-s", "Stanica");
    QTest::mouseClick(pageButton("library-import"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // Maps deck id to category id. A deck left unfiled would give an empty value here and fail the
    // comparison.
    EXPECT_EQ(storedTree().documentCategories.value("deck-s"), QString("area"));
    EXPECT_EQ(deckTitles(), QStringList{"Stanica"});
}

TEST_F(FileImportTest, APackSavedFromAnAreaComesBackAsACopyBesideIt) {
    LibraryOrganization tree;
    // "org" is nested in "kem", so sharing "Kemija" has to take in a subtree and not just the
    // decks filed directly under it.
    tree.categories = {category("kem", "Kemija", std::nullopt), category("org", "Organska", QString("kem"))};
    store->saveOrganization(tree).waitForFinished();
    storeDeck(deck("k1", "Atomi"), "kem");
    storeDeck(deck("k2", "Molekule"), "kem");
    storeDeck(deck("k3", "Alkani"), "org");
    storeDeck(deck("k4", "Alkeni"), "org");
    // Filed nowhere, so it must stay out of the pack: the share dialog lists 2 decks from "kem"
    // and 2 from "org", 4 of the 5 stored.
    storeDeck(deck("x1", "Nerazvrstan"));
    open();

    tile("Kemija")->trigger("share");
    ASSERT_TRUE(waitForDialog<PackShareDialog>());
    PackShareDialog* share = dialog<PackShareDialog>();
    EXPECT_EQ(share->title(), "Podijeli „Kemija”");
    EXPECT_EQ(share->documents().size(), 4) << "only the decks of the area's subtree";
    EXPECT_EQ(share->summary(), "4 od 4 skupa odabrano · 2 kategorije");
    EXPECT_EQ(share->subtitleOf("k3"), "2 kartice · Kemija › Organska");
    // Leaves out one of the two decks in "Organska". The other still needs that category, so the
    // deck count drops to 3 while the category count stays at 2.
    share->findChild<QCheckBox*>("pack-select-k4")->click();
    EXPECT_EQ(share->summary(), "3 od 4 skupa odabrano · 2 kategorije");
    const QString packPath = files.dir.filePath("Kemija.skribbetpack");
    picker->saveAnswer = packPath;
    // Created before the save click so that it is already listening when the message appears. It
    // is used again for the import message further down.
    BarLog bars(win.get());
    QTest::mouseClick(share->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return bars.texts().contains("Paket područja je spremljen."); }));
    ASSERT_TRUE(QFileInfo(packPath).isFile());
    EXPECT_EQ(picker->requests.last().title, "Spremi paket područja");

    picker->openAnswer = packPath;
    QTest::mouseClick(pageButton("library-import"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<PackImportDialog>(10000));
    PackImportDialog* import = dialog<PackImportDialog>();
    EXPECT_EQ(import->summary(), "2 kategorije · 3 skupa · 6 kartica");
    // The area the pack came from is still in the library, so the suggested name gets a number to
    // keep the two apart.
    EXPECT_EQ(import->nameField()->text(), "Kemija (2)");
    QStringList targets;
    for (int i = 0; i < import->targetBox()->count(); ++i) targets << import->targetBox()->itemText(i);
    // The first entry creates a new area and existing areas follow, so index 0 is the default used
    // here and index 1 would merge into "Kemija".
    EXPECT_EQ(targets, (QStringList{"Novo područje", "U područje: Kemija"}));
    QTest::mouseClick(import->importButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return bars.texts().contains("Uvezeno je 3 skupa u „Kemija (2)”."); }));
    EXPECT_EQ(heading(), "Kemija (2)");
    QStringList shown = deckTitles();
    shown.sort();
    // Only the decks filed directly in the area are listed; "Alkani" sits one level down, behind
    // the "Organska" tile checked below.
    EXPECT_EQ(shown, (QStringList{"Atomi", "Molekule"}));
    // 5 decks from before plus 3 copies. Had the import overwritten decks with the same ids, the
    // count would have stayed at 5.
    EXPECT_EQ(storedTitles().size(), 8);
    EXPECT_EQ(tileTitles(), QStringList{"Organska"});
}

TEST_F(FileImportTest, TheImportDialogRefusesABlankNameAndClosingItImportsNothing) {
    LibraryOrganization tree;
    tree.categories = {category("kem", "Kemija", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    storeDeck(deck("k1", "Atomi"), "kem");
    open();
    // Built in memory from the stored tree, so the dialog can be tested without writing and
    // reading a pack file.
    const LibraryPack pack = LibraryPack::select(storedTree(), store->list().result(), "kem", {"k1"});

    // The call returns a future at once; it finishes when the dialog closes and then holds the
    // choice made in it.
    auto shown = packImportDialog(home, pack, storedTree());
    ASSERT_TRUE(waitForDialog<PackImportDialog>());
    PackImportDialog* d = dialog<PackImportDialog>();
    d->nameField()->clear();
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    EXPECT_EQ(d->nameError(), "Upiši naziv područja.");
    // Comparing with the same pointer shows that the refused click neither closed the dialog nor
    // replaced it. It is fatal because d is used again below.
    ASSERT_EQ(dialog<PackImportDialog>(), d) << "stays open";
    // Picks the existing area. The name field is still blank, but a name is needed only for a new
    // area, so the next click goes through.
    d->targetBox()->setCurrentIndex(1);
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(shown));
    ASSERT_TRUE(shown.result().has_value());
    EXPECT_EQ(shown.result()->areaId, QString("kem"));
}

TEST_F(FileImportTest, AHandedOverPackAsksOnlyThroughItsDialog) {
    LibraryOrganization tree;
    tree.categories = {category("kem", "Kemija", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    storeDeck(deck("k1", "Atomi"), "kem");
    open();
    tile("Kemija")->trigger("share");
    ASSERT_TRUE(waitForDialog<PackShareDialog>());
    picker->saveAnswer = files.dir.filePath("Kemija.skribbetpack");
    QTest::mouseClick(dialog<PackShareDialog>()->saveButton(), Qt::LeftButton);
    // The pack has to be completely written before the same path is handed over.
    ASSERT_TRUE(settled());

    host.handOver(files.dir.filePath("Kemija.skribbetpack"));
    ASSERT_TRUE(waitForDialog<PackImportDialog>(10000));
    EXPECT_EQ(openQuestion(), nullptr);
    // Closes the dialog without importing. An import into a new area would have raised the
    // category count from 1 to 2.
    dialog<PackImportDialog>()->done(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedTree().categories.size(), 1);
}

TEST_F(FileImportTest, ADeckHandedOverWhileTheEditorIsOpenIsAskedAboutAfterItCloses) {
    open();
    home->edit();
    auto* editor = qobject_cast<EditorPage*>(stack->top());
    ASSERT_NE(editor, nullptr);
    host.handOver(files.deck("a.skribbet", "deck-a", "Anatomija"));
    // Waits until the path is queued, so that the missing question below means "held back" and not
    // "not arrived yet".
    ASSERT_TRUE(pumpUntil([&] { return home->handedOver().pendingPaths().size() == 1; }));
    // Gives a question that came too early the chance to show up; without this the null check
    // would prove little.
    pumpEvents();
    EXPECT_EQ(openQuestion(), nullptr);
    // Leaving the editor is what releases the queued deck, and only then is the question asked.
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    EXPECT_EQ(openQuestion()->message(), "„Anatomija” · 3 kartice. Skup će biti dodan u biblioteku.");
    QTest::mouseClick(openQuestion()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedTitles(), QStringList{"Anatomija"});
    EXPECT_EQ(deckTitles(), QStringList{"Anatomija"});
    // The deck was added with no category open, and the screen stays at the top level.
    EXPECT_EQ(home->controller().currentCategoryId(), std::nullopt);
}

TEST_F(FileImportTest, AHandedOverWordFileFailsWithItsSentence) {
    open();
    BarLog bars(win.get());
    // A Word file is accepted when picked in the library, but the hand-over route takes only decks
    // and packs.
    host.handOver(write("notes.docx", office_samples::docx(office_samples::paragraph("x"))));
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }));
    // Compares the whole list, so a second message next to the expected one would fail too.
    EXPECT_EQ(bars.texts(), QStringList{"Odaberi .skribbet ili .skribbetpack datoteku."});
}

}  // namespace
