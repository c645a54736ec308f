#include "ui/shell/back_shortcuts.h"

#include "support/ui_test_support.h"

#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>

#include <functional>

namespace {

// A page with back keys, a drop-down list and a menu of its own.
class BackShortcutsTest : public UiTest {
public:
    std::unique_ptr<QWidget> win;
    QComboBox* combo = nullptr;
    QMenu* menu = nullptr;
    int backs = 0;

    void SetUp() override {
        UiTest::SetUp();
        win = window(600, 400);
        auto* page = new QWidget(win.get());
        auto* column = new QVBoxLayout(page);
        combo = new QComboBox(page);
        combo->addItems({"Datum nastanka", "Naziv", "Veličina"});
        column->addWidget(combo);
        auto* button = new QPushButton("⋮", page);
        column->addWidget(button);
        menu = new QMenu(button);
        menu->addAction("Preimenuj");
        menu->addAction("Obriši");
        addBackShortcuts(page, BackKeys::BackAndEscape, [this] { ++backs; });
        page->resize(win->size());
        page->show();
        combo->setFocus();
        pumpEvents();
    }
    void TearDown() override {
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    // As the desktop sends a key: to the focused window, below any popup of the application.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(win->windowHandle(), key, modifiers);
        pumpEvents();
        // The offscreen platform makes a popup the active window and leaves it so once the popup
        // has closed; a desktop keeps the main window active throughout.
        if (!QApplication::activePopupWidget()) QApplication::setActiveWindow(win.get());
    }
};

struct PopupCase {
    const char* name;
    std::function<void(BackShortcutsTest&)> open;
};

TEST_F(BackShortcutsTest, EscapeFirstClosesAnOpenPopupAndOnlyThenGoesBack) {
    const PopupCase cases[] = {
        {"drop-down list", [](BackShortcutsTest& t) { t.combo->showPopup(); }},
        {"menu", [](BackShortcutsTest& t) { t.menu->popup(t.win->mapToGlobal(QPoint(40, 40))); }},
    };
    for (const PopupCase& c : cases) {
        backs = 0;
        c.open(*this);
        ASSERT_TRUE(pumpUntil([] { return QApplication::activePopupWidget() != nullptr; })) << c.name;
        press(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.name << ": the popup closes";
        EXPECT_EQ(backs, 0) << c.name << ": the page stays";
        press(Qt::Key_Escape);
        EXPECT_EQ(backs, 1) << c.name << ": the next Escape goes back";
    }
}

TEST_F(BackShortcutsTest, TheBackKeyWithAPopupOpenLeavesThePageAlone) {
    combo->showPopup();
    ASSERT_TRUE(pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(backs, 0);
    press(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(backs, 1);
}

}  // namespace
