/*
 * Drives the categories of the library screen with clicks, menu entries and dialogs, then compares
 * what the page shows with what the store holds. Short trees are built through create(), larger
 * ones are saved to the store before open(), so that the page starts from them. After an action a
 * test waits for settled() before it reads tiles or the stored tree, and it looks both up afresh
 * by name.
 */
#include "ui/library/library_fixture.h"

#include "ui/library/category_dialog.h"
#include "ui/library/library_level.h"

namespace {

// Holds the steps the tests repeat. An ASSERT in these helpers leaves only the helper, so the test
// itself still runs on to its next check.
class LibraryTreeTest : public LibraryScreenTest {
protected:
    // Creates a category at the level shown, through the button and the dialog.
    void create(const QString& name) {
        QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
        ASSERT_TRUE(waitForDialog<CategoryDialog>());
        type(dialog<CategoryDialog>()->nameField(), name);
        QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("category-save"), Qt::LeftButton);
        // Callers read the page and the store straight after this, so the work begun by the save
        // has to be over first.
        ASSERT_TRUE(settled());
    }
    // Picks a menu entry by its key, such as "rename", not by its visible text. The dialog or
    // question it opens is left for the caller to wait for.
    void menu(const QString& title, const QString& entry) {
        CategoryTile* t = tile(title);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->trigger(entry));
    }
};

TEST_F(LibraryTreeTest, CreatesAnAreaATopicAndASubtopicWalkingDown) {
    open();
    EXPECT_EQ(heading(), "Moja biblioteka");
    // The label follows the level shown: Novo područje at the top, Nova tema inside an area, Nova
    // podtema inside a topic or anything deeper.
    EXPECT_EQ(pageButton("library-new-category")->text(), "Novo područje");
    EXPECT_EQ(page()->findChild<QComboBox*>("category-sort"), nullptr) << "no sort without categories";
    EXPECT_EQ(page()->findChild<QLabel*>("library-decks-heading")->text(), "Nerazvrstano");
    EXPECT_EQ(page()->findChild<QLabel*>("library-no-decks")->text(), "Nema nerazvrstanih skupova.");

    create("Prirodne znanosti");
    EXPECT_EQ(tileTitles(), QStringList{"Prirodne znanosti"});
    EXPECT_EQ(page()->findChild<QLabel*>("library-categories-heading")->text(), "Područja");
    enter("Prirodne znanosti");
    EXPECT_EQ(heading(), "Prirodne znanosti");
    EXPECT_EQ(pageButton("library-new-category")->text(), "Nova tema");
    EXPECT_EQ(page()->findChild<QLabel*>("library-no-decks")->text(), "U ovoj kategoriji još nema skupova.");
    create("Kemija");
    enter("Kemija");
    EXPECT_EQ(pageButton("library-new-category")->text(), "Nova podtema");
    create("Organska kemija");
    enter("Organska kemija");
    // Depth 1 and depth 2 share this label, so going further down changes nothing here.
    EXPECT_EQ(pageButton("library-new-category")->text(), "Nova podtema");
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), "library-subtopic"));

    // Stored with their parents; the path row leads back up.
    const LibraryOrganization tree = storedTree();
    ASSERT_EQ(tree.categories.size(), 3);
    EXPECT_EQ(tree.flattened().size(), 3);
    // Depth starts at 0 for an area, so a topic has 1 and a subtopic 2.
    EXPECT_EQ(tree.depth(storedCategory("Organska kemija")->id()), 2);
    QPushButton* area = page()->findChild<QPushButton*>("library-path-" + storedCategory("Prirodne znanosti")->id());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isEnabled());
    // The last step of the path is the level already on screen, so its button is disabled while
    // those above it can be clicked.
    EXPECT_FALSE(page()->findChild<QPushButton*>("library-path-" + storedCategory("Organska kemija")->id())->isEnabled());
    QTest::mouseClick(area, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heading(), "Prirodne znanosti");
    // The one subcategory is Organska kemija; no deck was stored in this test, hence the zero.
    EXPECT_EQ(tile("Kemija")->subtitle(), "1 podkategorija • 0 skupova");
}

TEST_F(LibraryTreeTest, ABlankNameCreatesNothingAndAClashIsRefusedAtItsLevelOnly) {
    open();
    create("Biologija");
    // A name of spaces only counts as blank. It is dropped silently: no category is stored and no
    // message appears in the bar.
    create("   ");
    EXPECT_EQ(storedTree().categories.size(), 1);
    EXPECT_TRUE(barText(win.get()).isEmpty());

    BarLog bars(win.get());
    create("biologija");
    // The clash is found although only the letter case differs.
    EXPECT_EQ(bars.texts(), QStringList{"Kategorija s tim nazivom već postoji ovdje."});
    EXPECT_EQ(storedTree().categories.size(), 1);
    // The same name one level down is another place.
    enter("Biologija");
    // Names are compared among siblings only, and Biologija has no children yet, so its own name
    // is free inside it.
    create("biologija");
    EXPECT_EQ(storedTree().categories.size(), 2);
}

TEST_F(LibraryTreeTest, RenameAllowsItsOwnLetterCaseButNotASiblingsName) {
    open();
    create("Biologija");
    create("Kemija");
    // One log spans both renames, so its size at the end tells whether the second one raised a
    // message too.
    BarLog bars(win.get());
    menu("Kemija", "rename");
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    EXPECT_EQ(dialog<CategoryDialog>()->title(), "Uredi kategoriju");
    EXPECT_EQ(dialog<CategoryDialog>()->nameField()->text(), "Kemija");
    type(dialog<CategoryDialog>()->nameField(), "BIOLOGIJA");
    QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("category-save"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(bars.texts(), QStringList{"Kategorija s tim nazivom već postoji ovdje."});
    // A refused rename must leave the old name in the store.
    EXPECT_TRUE(storedCategory("Kemija"));

    menu("Biologija", "rename");
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    // The new name equals the category's own apart from letter case, so the clash check has to
    // leave the renamed category itself out.
    type(dialog<CategoryDialog>()->nameField(), "BIOLOGIJA");
    QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("category-save"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(storedCategory("BIOLOGIJA"));
    // Still just the message from the refused rename; the allowed one added none.
    EXPECT_EQ(bars.texts().size(), 1);
}

TEST_F(LibraryTreeTest, MoveNeverOffersTheCategoryItsSubtreeAndRefusesAClashThere) {
    open();
    create("Jezici");
    create("Povijest");
    enter("Jezici");
    create("Engleski");
    enter("Engleski");
    create("Glagoli");
    QTest::mouseClick(page()->findChild<QPushButton*>("library-path-top"), Qt::LeftButton);
    ASSERT_TRUE(settled());

    menu("Jezici", "move");
    ASSERT_TRUE(waitForDialog<ChoiceDialog>());
    EXPECT_EQ(dialog<ChoiceDialog>()->title(), "Premjesti kategoriju");
    // Jezici, Engleski and Glagoli are left out, because an area placed under itself or a
    // descendant would close a cycle. That leaves the top level and Povijest.
    EXPECT_EQ(dialog<ChoiceDialog>()->labels(), (QStringList{"Glavna razina", "Povijest"}));
    // An area to the top level: nothing happens.
    ASSERT_TRUE(dialog<ChoiceDialog>()->choose("__top_level__"));
    ASSERT_TRUE(settled());
    // Taken after the move that changed nothing, so the comparison below covers only the real move
    // of Engleski.
    const LibraryOrganization before = storedTree();

    enter("Jezici");
    menu("Engleski", "move");
    ASSERT_TRUE(waitForDialog<ChoiceDialog>());
    // The present parent, Jezici, stays on offer; only Engleski and its child Glagoli are missing.
    EXPECT_EQ(dialog<ChoiceDialog>()->labels(), (QStringList{"Glavna razina", "Jezici", "Povijest"}));
    ASSERT_TRUE(dialog<ChoiceDialog>()->choose(storedCategory("Povijest")->id()));
    ASSERT_TRUE(settled());
    const LibraryOrganization after = storedTree();
    EXPECT_EQ(storedCategory("Engleski")->parentId(), storedCategory("Povijest")->id());
    // Glagoli refers to its parent by id, so it needs no change of its own to follow Engleski.
    EXPECT_EQ(storedCategory("Glagoli")->parentId(), storedCategory("Engleski")->id()) << "its subtree moves with it";
    EXPECT_NE(before, after);

    // A category named like one already there, in other letter case.
    QTest::mouseClick(page()->findChild<QPushButton*>("library-path-top"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    enter("Jezici");
    // Allowed, since Engleski has left Jezici by now; the clash arises only at the target,
    // Povijest.
    create("ENGLESKI");
    BarLog bars(win.get());
    menu("ENGLESKI", "move");
    ASSERT_TRUE(waitForDialog<ChoiceDialog>());
    ASSERT_TRUE(dialog<ChoiceDialog>()->choose(storedCategory("Povijest")->id()));
    ASSERT_TRUE(settled());
    // A move reports the clash with "tamo" (there), while creating and renaming say "ovdje"
    // (here).
    EXPECT_EQ(bars.texts(), QStringList{"Kategorija s tim nazivom već postoji tamo."});
    // The refused category stays under its old parent.
    EXPECT_EQ(storedCategory("ENGLESKI")->parentId(), storedCategory("Jezici")->id());
}

TEST_F(LibraryTreeTest, TileCountsTakeTheFormOfTheirNumber) {
    struct Case {
        const char* area;
        int subcategories;
        int decks;
        const char* subtitle;
    };
    // Croatian picks the form by the last digit, with 11 to 14 as the exception: 1 and 21 take
    // "skup", 4 takes "skupa", and 12 takes "skupova" although it ends in 2.
    const Case cases[] = {
        {"Jedan", 1, 1, "1 podkategorija • 1 skup"},
        {"Tri", 3, 4, "3 podkategorije • 4 skupa"},
        {"Pet", 5, 12, "5 podkategorija • 12 skupova"},
        {"Mnogo", 0, 21, "0 podkategorija • 21 skup"},
    };
    LibraryOrganization tree;
    for (const Case& c : cases) {
        // The area's name doubles as its id, so topics and decks below can refer to it by c.area.
        tree.categories.append(category(c.area, c.area, std::nullopt));
        for (int i = 0; i < c.subcategories; ++i)
            tree.categories.append(category(QString("%1-%2").arg(c.area).arg(i), QString("Tema %1").arg(i), QString(c.area)));
    }
    // The areas have to be stored before the loop below files decks into them.
    store->saveOrganization(tree).waitForFinished();
    for (const Case& c : cases)
        for (int i = 0; i < c.decks; ++i)
            storeDeck(deck(QString("%1-d%2").arg(c.area).arg(i), QString("Skup %1").arg(i)), QString(c.area));
    open();
    for (const Case& c : cases) {
        ASSERT_NE(tile(c.area), nullptr) << c.area;
        EXPECT_EQ(tile(c.area)->subtitle(), QString::fromUtf8(c.subtitle));
    }
    // The question before a delete counts the same way.
    tile("Jedan")->trigger("delete");
    ASSERT_TRUE(waitForQuestion("Obrisati kategoriju?"));
    EXPECT_EQ(openQuestion()->message(),
              "Kategorija „Jedan” i njezine podkategorije bit će obrisana. 1 skup bit će premješteno u Nerazvrstano; "
              "kartice i napredak neće biti obrisani.");
    // Cancelling keeps the area and closes the question, so the next wait finds the new question
    // and not this one.
    QTest::mouseClick(openQuestion()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    tile("Tri")->trigger("delete");
    ASSERT_TRUE(waitForQuestion("Obrisati kategoriju?"));
    EXPECT_EQ(openQuestion()->message(),
              "Kategorija „Tri” i njezine podkategorije bit će obrisana. 4 skupa bit će premješteno u Nerazvrstano; "
              "kartice i napredak neće biti obrisani.");
    QTest::mouseClick(openQuestion()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
}

TEST_F(LibraryTreeTest, DeletingAnAreaUnfilesItsDecksAndKeepsTheirProgress) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("t1", "Fizika", QString("area")),
                       category("t2", "Kemija", QString("area")), category("solo", "Glazba", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    // Decks 0 and 1 go to t1, 2 and 3 to t2, and 4 to the area itself.
    for (int i = 0; i < 5; ++i) storeDeck(deck(QString("d%1").arg(i), QString("Skup %1").arg(i)), i < 2 ? "t1" : i < 4 ? "t2" : "area");
    // Any deck will do, as all five are filed under Znanost; its session is saved before the area
    // is deleted.
    const SkribDocument studied = store->list().result().constFirst();
    store->saveSession(StudySession::start(studied)).waitForFinished();
    open();
    // The tile adds up the subtree: 2 + 2 decks in the topics and 1 in the area.
    EXPECT_EQ(tile("Znanost")->subtitle(), "2 podkategorije • 5 skupova");

    tile("Glazba")->trigger("delete");
    ASSERT_TRUE(waitForQuestion("Obrisati kategoriju?"));
    // Glazba has no children, so the sentence about subcategories is absent, unlike in the
    // question for Znanost.
    EXPECT_EQ(openQuestion()->message(),
              "Kategorija „Glazba” bit će obrisana. 0 skupova bit će premješteno u Nerazvrstano; kartice i napredak neće "
              "biti obrisani.");
    QTest::mouseClick(openQuestion()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // The cancelled delete leaves all four categories stored.
    EXPECT_EQ(storedTree().categories.size(), 4);

    tile("Znanost")->trigger("delete");
    ASSERT_TRUE(waitForQuestion("Obrisati kategoriju?"));
    EXPECT_EQ(openQuestion()->message(),
              "Kategorija „Znanost” i njezine podkategorije bit će obrisana. 5 skupova bit će premješteno u Nerazvrstano; "
              "kartice i napredak neće biti obrisani.");
    EXPECT_EQ(openQuestion()->actionButton()->text(), "Obriši");
    QTest::mouseClick(openQuestion()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(tileTitles(), QStringList{"Glazba"});
    // The filings of the topics must go along with the area's own; one left behind would point to
    // a deleted category.
    EXPECT_EQ(storedTree().documentCategories.size(), 0);
    // The decks themselves survive and now show as unfiled at the top level.
    EXPECT_EQ(deckTitles().size(), 5);
    // The session is looked up with the document read before the delete, so finding it shows that
    // the progress was kept.
    EXPECT_TRUE(store->session(studied).result().has_value());
}

TEST_F(LibraryTreeTest, AFilingWrittenWhileTheDialogIsOpenSurvivesTheChange) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    // Stored without a category, so the page opens while d1 is still unfiled.
    storeDeck(deck("d1", "Atomi"));
    open();
    QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    // Meanwhile another screen files a deck (the AI page saves and files outside the busy flag).
    store->assignDocument("d1", QString("area")).waitForFinished();
    type(dialog<CategoryDialog>()->nameField(), "Povijest");
    QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("category-save"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    const LibraryOrganization stored = storedTree();
    EXPECT_EQ(stored.categories.size(), 2);
    // The save has to build on the tree as stored at that moment. Writing back the tree loaded
    // when the page opened would add Povijest but lose the filing of d1.
    EXPECT_EQ(stored.documentCategories.value("d1"), QString("area"));
}

TEST_F(LibraryTreeTest, TheSortDropDownOrdersByCroatianNames) {
    LibraryOrganization tree;
    // Numbers the ids c0 to c5 in the shuffled order of the names, so neither ids nor insertion
    // give the expected order.
    int n = 0;
    for (const char* name : {"Ćup", "Dan", "Cvijet", "Čvor", "Dževa", "Đak"})
        tree.categories.append(category(QString("c%1").arg(n++), QString::fromUtf8(name), std::nullopt));
    store->saveOrganization(tree).waitForFinished();
    open();
    auto* sort = page()->findChild<QComboBox*>("category-sort");
    ASSERT_NE(sort, nullptr);
    QStringList entries;
    for (int i = 0; i < sort->count(); ++i) entries << sort->itemText(i);
    EXPECT_EQ(entries, (QStringList{"Datum · najnovije prvo", "Datum · najstarije prvo", "Ime · A–Ž", "Ime · Ž–A"}));
    // Equal creation times: by name key in both date orders.
    EXPECT_EQ(tileTitles(), (QStringList{"Cvijet", "Čvor", "Ćup", "Dan", "Dževa", "Đak"}));
    sort->setCurrentIndex(3);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // signal is sent by hand.
    emit sort->activated(3);
    ASSERT_TRUE(settled());
    // The ascending keys are cvijet, c~1vor, c~2up, dan, dz~1eva, d~1ak. No two are equal, so the
    // descending order is their exact reverse.
    EXPECT_EQ(tileTitles(), (QStringList{"Đak", "Dževa", "Dan", "Ćup", "Čvor", "Cvijet"}));
}

}  // namespace
