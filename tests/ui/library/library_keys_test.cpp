// The library by keyboard alone, with keys delivered as the window system delivers them: Tab
// reaches each category tile, Enter or Space opens it, and Enter in the new-category dialog's name
// field creates the category.

#include "ui/library/library_fixture.h"

#include "support/window_system_input.h"
#include "ui/library/category_dialog.h"
#include "ui/shell/focus_visibility.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

class LibraryKeysTest : public LibraryScreenTest {
protected:
    void SetUp() override {
        LibraryScreenTest::SetUp();
        LibraryOrganization tree;
        tree.categories = {category("area", "Biologija", std::nullopt), category("topic", "Genetika", QString("area")),
                           category("sub", "Nasljeđivanje", QString("topic"))};
        store->saveOrganization(tree).waitForFinished();
    }

    // Puts the focus on the level's sort drop-down, the control just before the tiles.
    void focusSort() {
        auto* sort = page()->findChild<QComboBox*>("category-sort");
        ASSERT_NE(sort, nullptr);
        sort->setFocus(Qt::OtherFocusReason);
        pumpEvents();
        ASSERT_TRUE(sort->hasFocus());
    }
};

TEST_F(LibraryKeysTest, TabReachesATileWithItsMarkAndItsKeyOpensIt) {
    struct Step {
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
        const char* tile;
    };
    // Down the tree one level per key.
    const Step steps[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "Biologija"},
        {"Space", Qt::Key_Space, Qt::NoModifier, "Genetika"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "Nasljeđivanje"},
    };
    open();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        focusSort();
        window_input::key(win.get(), Qt::Key_Tab);
        CategoryTile* shown = tile(step.tile);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), shown) << "Tab from the sort drop-down goes to the first tile";
        EXPECT_TRUE(FocusVisibility::shows(shown));
        // The mark: the tile's outline in the primary colour, two pixels wide.
        const QImage marked = shown->grab().toImage();
        const QRect leftEdge(0, shown->height() / 4, 3, shown->height() / 2);
        EXPECT_GT(countNear(marked, leftEdge, Theme::scheme().primary), leftEdge.height())
            << "no focus mark on the tile's edge";
        // The tile comes before its own menu.
        window_input::key(win.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), shown->findChild<QToolButton*>("category-menu"));
        window_input::key(win.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), shown);

        window_input::key(win.get(), step.code, step.modifiers);
        ASSERT_TRUE(settled());
        EXPECT_EQ(heading(), step.tile);
    }
}

TEST_F(LibraryKeysTest, EnterOnTheTilesMenuButtonOpensTheMenuNotTheCategory) {
    open();
    focusSort();
    window_input::key(win.get(), Qt::Key_Tab);
    window_input::key(win.get(), Qt::Key_Tab);
    CategoryTile* area = tile("Biologija");
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), area->findChild<QToolButton*>("category-menu"));
    // The menu runs its own loop: look at it from there and close it.
    const QPointer<QMenu> menu(area->menu());
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        (void)pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
        QWidget* popup = QApplication::activePopupWidget();
        menuShown = popup && popup == menu.data();
        if (popup) popup->close();
    });
    window_input::key(win.get(), Qt::Key_Return);
    EXPECT_TRUE(menuShown) << "Enter did not open the tile's menu";
    ASSERT_TRUE(settled());
    EXPECT_EQ(heading(), "Moja biblioteka") << "Enter on the menu button opened the category";
}

TEST_F(LibraryKeysTest, AnUnfocusedTileShowsNoMarkAndAClickStillOpensIt) {
    open();
    CategoryTile* area = tile("Biologija");
    ASSERT_NE(area, nullptr);
    const QRect leftEdge(0, area->height() / 4, 3, area->height() / 2);
    EXPECT_EQ(countNear(area->grab().toImage(), leftEdge, Theme::scheme().primary), 0);
    enter("Biologija");
    EXPECT_EQ(heading(), "Biologija");
}

TEST_F(LibraryKeysTest, EnterInTheNameFieldCreatesTheCategoryOnce) {
    struct Case {
        const char* level;
        std::optional<QString> at;
        const char* button;
        const char* name;
    };
    const Case cases[] = {
        {"top level", std::nullopt, "Novo područje", "Kemija"},
        {"inside an area", QString("area"), "Nova tema", "Ekologija"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        home->controller().setCurrentCategory(c.at);
        ASSERT_TRUE(settled());
        QPushButton* create = pageButton("library-new-category");
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->text(), c.button);
        QTest::mouseClick(create, Qt::LeftButton);
        ASSERT_TRUE(waitForDialog<CategoryDialog>());
        auto* named = dialog<CategoryDialog>();
        ASSERT_TRUE(named->nameField()->hasFocus());
        type(named->nameField(), c.name);
        const qsizetype before = storedTree().categories.size();
        window_input::key(win.get(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return dialog<CategoryDialog>() == nullptr; })) << "Enter left the dialog open";
        ASSERT_TRUE(settled());
        EXPECT_EQ(storedTree().categories.size(), before + 1);
        const std::optional<LibraryCategory> made = storedCategory(c.name);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->parentId(), c.at);
        EXPECT_TRUE(tileTitles().contains(c.name));
    }
}

}  // namespace
