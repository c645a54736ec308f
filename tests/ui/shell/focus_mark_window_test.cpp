// The keyboard's focus mark across what the window system does: a window that comes back to the
// front keeps the mark where it was, and a key that opens something through a shortcut counts as
// keyboard use.

#include "support/ui_test_support.h"
#include "support/window_system_input.h"
#include "ui/shell/focus_visibility.h"

#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

struct ReturnCase {
    const char* name;
    bool byKeys;  // the button got the focus by Tab, else by a click
};
void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class FocusMarkReturnTest : public UiTest, public ::testing::WithParamInterface<ReturnCase> {};

// A file dialog is a window of its own: closing it gives the focus back to the main window.
TEST_P(FocusMarkReturnTest, AWindowComingBackKeepsTheMarkAsItWas) {
    auto win = window(400, 300);
    auto* column = new QVBoxLayout(win.get());
    auto* field = new QLineEdit();
    auto* button = Theme::outlinedButton(QStringLiteral("Dodaj sliku"), win.get());
    column->addWidget(field);
    column->addWidget(button);
    pumpEvents();
    window_input::activate(win.get());
    field->setFocus(Qt::TabFocusReason);
    if (GetParam().byKeys) {
        window_input::key(win.get(), Qt::Key_Tab);
    } else {
        QTest::mouseClick(win->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(win.get(), QPoint(5, 5)));
        pumpEvents();
    }
    ASSERT_TRUE(button->hasFocus());
    ASSERT_EQ(FocusVisibility::shows(button), GetParam().byKeys);

    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    window_input::activate(&dialog);
    ASSERT_FALSE(win->isActiveWindow());
    dialog.hide();
    window_input::activate(win.get());

    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(FocusVisibility::shows(button), GetParam().byKeys);
}

INSTANTIATE_TEST_SUITE_P(Ways, FocusMarkReturnTest,
                         ::testing::Values(ReturnCase{"Tab", true}, ReturnCase{"Click", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape bound to a shortcut never arrives as a key press; what it opens shows the mark at once.
class ShortcutFocusMarkTest : public UiTest {};

TEST_F(ShortcutFocusMarkTest, AShortcutKeyCountsAsKeyboardUse) {
    auto win = window(400, 300);
    auto* column = new QVBoxLayout(win.get());
    auto* field = new QLineEdit();
    auto* answer = Theme::outlinedButton(QStringLiteral("Odustani"), win.get());
    answer->hide();
    column->addWidget(field);
    column->addWidget(answer);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), win.get());
    QObject::connect(escape, &QShortcut::activated, answer, [answer] {
        answer->show();
        answer->setFocus(Qt::OtherFocusReason);
    });
    pumpEvents();
    window_input::activate(win.get());
    // The last input was the mouse.
    QTest::mouseClick(win->windowHandle(), Qt::LeftButton, Qt::NoModifier, field->mapTo(win.get(), QPoint(5, 5)));
    pumpEvents();
    ASSERT_TRUE(field->hasFocus());

    window_input::key(win.get(), Qt::Key_Escape);
    ASSERT_TRUE(answer->hasFocus()) << "the shortcut did not run";
    EXPECT_TRUE(FocusVisibility::shows(answer));
}

}  // namespace
