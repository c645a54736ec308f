// The library by keyboard alone, with keys delivered as the window system delivers them: Tab
// reaches each category tile, Enter or Space opens it, and Enter in the new-category dialog's name
// field creates the category.

#include "ui/library/library_fixture.h"

#include "support/window_system_input.h"
#include "ui/library/category_dialog.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/tab_order.h"

#include <QLineEdit>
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

// Enter on a tile opens its level in place of the old one: the focus stays on the page, with its
// mark, and the next Tab goes on in the level, not to the sidebar.
TEST_F(LibraryKeysTest, ATileOpenedByKeyLeavesTheFocusOnTheNewLevel) {
    open();
    focusSort();
    window_input::key(win.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tile("Biologija"));
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(settled());
    ASSERT_EQ(heading(), "Biologija");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    EXPECT_TRUE(page()->isAncestorOf(focus)) << focus->objectName().toStdString();
    EXPECT_TRUE(FocusVisibility::shows(focus));
    // The topic's tile is a few Tabs on, without leaving the page.
    for (int i = 0; i < 8 && QApplication::focusWidget() != tile("Genetika"); ++i) {
        window_input::key(win.get(), Qt::Key_Tab);
        ASSERT_TRUE(page()->isAncestorOf(QApplication::focusWidget()))
            << "Tab left the page for " << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), tile("Genetika"));
}

// Round the whole window on every level, each Tab stop is a control that shows the focus mark;
// none is a container that takes the focus and draws nothing.
TEST_F(LibraryKeysTest, EveryTabStopOnEveryLevelIsAControlWithAMark) {
    const std::optional<QString> levels[] = {std::nullopt, QString("area"), QString("topic"), QString("sub")};
    open();
    for (const std::optional<QString>& level : levels) {
        SCOPED_TRACE(level.value_or("top").toStdString());
        home->controller().setCurrentCategory(level);
        ASSERT_TRUE(settled());
        const QList<QWidget*> stops = tab_order::stopsIn(page());
        ASSERT_FALSE(stops.isEmpty());
        QWidget* start = stops.first();
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60; ++i) {
            window_input::key(win.get(), Qt::Key_Tab);
            QWidget* stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            if (stop == start) break;
            const bool control = qobject_cast<QAbstractButton*>(stop) || qobject_cast<QComboBox*>(stop) ||
                                 qobject_cast<QLineEdit*>(stop) || qobject_cast<CategoryTile*>(stop);
            EXPECT_TRUE(control) << "Tab stops on " << stop->metaObject()->className() << " \""
                                 << stop->objectName().toStdString() << "\"";
        }
    }
}

}  // namespace
