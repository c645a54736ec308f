// The focus after an action on the library page: the page is made anew after every reload, and
// the control that started the action is made again in its place; the focus goes there, with the
// mark the keyboard gave it, and the next Tab goes on from there.

#include "ui/library/library_fixture.h"

#include "support/window_system_input.h"
#include "ui/shell/focus_visibility.h"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace {

QString where(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    QString path;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) path = w->objectName() + QLatin1Char('/') + path;
    return path;
}

class LibraryFocusReturnTest : public LibraryScreenTest {
protected:
    void SetUp() override {
        LibraryScreenTest::SetUp();
        LibraryOrganization tree;
        tree.categories = {category("a1", "Stari vijek", std::nullopt, 0), category("a2", "Novi vijek", std::nullopt, 1)};
        store->saveOrganization(tree).waitForFinished();
        storeDeck(deck("deck-a", "Ratovi"));
        storeDeck(deck("deck-b", "Bitke"));
    }
    // Chooses `value` in the open choice dialog with the keyboard: its entry focused, then Space.
    void chooseByKey(const QString& value) {
        ASSERT_TRUE(waitForDialog<ChoiceDialog>());
        auto* entry = dialog<ChoiceDialog>()->findChild<QPushButton*>(QStringLiteral("choice-") + value);
        ASSERT_NE(entry, nullptr);
        entry->setFocus(Qt::TabFocusReason);
        window_input::key(win.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_TRUE(pumpUntil([&] { return dialog<ChoiceDialog>() == nullptr; })) << "the choice left the dialog open";
        ASSERT_TRUE(settled());
    }
    // After the level is made anew, a control of the page has the focus with its mark, and Tab
    // goes on in the page rather than to the sidebar.
    void expectTheFocusOnThePage() {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the focus";
        EXPECT_TRUE(page()->isAncestorOf(focus)) << "the focus is on " << where(focus).toStdString();
        EXPECT_TRUE(FocusVisibility::shows(focus)) << where(focus).toStdString();
        window_input::key(win.get(), Qt::Key_Tab);
        EXPECT_TRUE(page()->isAncestorOf(QApplication::focusWidget()))
            << "Tab from " << where(focus).toStdString() << " went to " << where(QApplication::focusWidget()).toStdString();
    }
    // The button of the tile of `title` as it is now.
    QPushButton* tileButton(const QString& title, const QString& name) const {
        DeckTile* t = deckTile(title);
        return t ? t->button(name) : nullptr;
    }
};

struct ExportCase {
    const char* name;
    bool chosen;  // a file was chosen in the dialog, else it was cancelled
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class LibraryExportFocusTest : public LibraryFocusReturnTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(LibraryExportFocusTest, TheFocusGoesBackToTheExportButtonOfThatDeck) {
    if (GetParam().chosen) picker->saveAnswer = files.dir.filePath("Ratovi.skribbet");
    open();
    QPushButton* exporter = tileButton("Ratovi", "deck-export");
    ASSERT_NE(exporter, nullptr);
    exporter->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(FocusVisibility::shows(exporter));

    window_input::key(exporter, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_EQ(picker->requests.size(), 1) << "the key did not start the export";
    ASSERT_TRUE(settled());
    if (GetParam().chosen) {
        ASSERT_TRUE(QFile::exists(files.dir.filePath("Ratovi.skribbet")));
    }

    QWidget* focus = QApplication::focusWidget();
    QPushButton* now = tileButton("Ratovi", "deck-export");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(focus, now) << "the focus is on " << where(focus).toStdString();
    EXPECT_TRUE(FocusVisibility::shows(now));
    // The next Tab stays in the tile's row of actions, not back at the top of the screen.
    window_input::key(win.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tileButton("Ratovi", "deck-delete")) << where(QApplication::focusWidget()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, LibraryExportFocusTest,
                         ::testing::Values(ExportCase{"Saved", true}, ExportCase{"Cancelled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tile that had the focus is gone with its deck: the same button of the tile now in its place.
TEST_F(LibraryFocusReturnTest, DeletingADeckByKeyLeavesTheFocusOnTheNextTilesButton) {
    open();
    const QStringList titles = deckTitles();
    ASSERT_EQ(titles.size(), 2);
    QPushButton* remove = tileButton(titles.first(), "deck-delete");
    ASSERT_NE(remove, nullptr);
    remove->setFocus(Qt::TabFocusReason);
    window_input::key(remove, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_TRUE(waitForQuestion("Obrisati skup?"));
    QPushButton* yes = openQuestion()->actionButton();
    yes->setFocus(Qt::TabFocusReason);
    window_input::key(yes, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_TRUE(pumpUntil([&] { return deckTitles() == QStringList{titles.last()}; }));
    ASSERT_TRUE(settled());

    QPushButton* next = tileButton(titles.last(), "deck-delete");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), next) << where(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(FocusVisibility::shows(next));
}

TEST_F(LibraryFocusReturnTest, ASortChosenByKeyKeepsTheFocusOnTheSortList) {
    open();
    auto* sort = page()->findChild<QComboBox*>("category-sort");
    ASSERT_NE(sort, nullptr);
    sort->setFocus(Qt::TabFocusReason);
    // The last entry, names from Ž to A: the page is made anew in that order.
    window_input::key(sort, Qt::Key_End);
    ASSERT_TRUE(pumpUntil([&] { return tileTitles() == QStringList({"Stari vijek", "Novi vijek"}); }));
    pumpEvents();
    auto* shown = page()->findChild<QComboBox*>("category-sort");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), shown) << where(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(FocusVisibility::shows(shown));
}

// "Premjesti" takes the deck or the category out of this level: the level is made anew without the
// control that started the move, and the focus stays on the page.
TEST_F(LibraryFocusReturnTest, ADeckMovedByKeyLeavesTheFocusOnTheLevel) {
    open();
    const QStringList titles = deckTitles();
    ASSERT_EQ(titles.size(), 2);
    QPushButton* move = tileButton(titles.first(), "deck-move");
    ASSERT_NE(move, nullptr);
    move->setFocus(Qt::TabFocusReason);
    window_input::key(win.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    chooseByKey("a1");
    ASSERT_EQ(deckTitles(), QStringList{titles.last()});
    expectTheFocusOnThePage();
}

TEST_F(LibraryFocusReturnTest, ACategoryMovedByKeyLeavesTheFocusOnTheLevel) {
    open();
    CategoryTile* moved = tile("Novi vijek");
    ASSERT_NE(moved, nullptr);
    auto* more = moved->findChild<QToolButton*>("category-menu");
    ASSERT_NE(more, nullptr);
    more->setFocus(Qt::TabFocusReason);
    // The menu runs its own loop: its "Premjesti" entry is chosen by key from there.
    QMenu* menu = moved->menu();
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toString() == "move") entry = a;
    ASSERT_NE(entry, nullptr);
    QTimer::singleShot(0, [&] {
        if (!pumpUntil([&] { return QApplication::activePopupWidget() == menu; }, 2000)) return;
        menu->setActiveAction(entry);
        window_input::key(menu, Qt::Key_Return);
        // The window system gives the window back its activation once the popup is gone; the
        // offscreen platform leaves the hidden popup active.
        window_input::activate(win.get());
    });
    window_input::key(win.get(), Qt::Key_Return);
    chooseByKey("a1");
    ASSERT_EQ(tileTitles(), QStringList{"Stari vijek"});
    expectTheFocusOnThePage();
}

}  // namespace
