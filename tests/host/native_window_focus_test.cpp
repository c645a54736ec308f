// The main window coming back to the front (after a file dialog, another program) gives the focus
// back to the control inside the application that had it.

#include "platform/native_window.h"

#include "support/pump_events.h"
#include "support/window_system_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct FocusCase {
    const char* name;
    bool buttonHadFocus;  // else nothing in the content had it
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class NativeWindowFocusTest : public ::testing::TestWithParam<FocusCase> {};

TEST_P(NativeWindowFocusTest, TheWindowComingBackGivesTheFocusWhereItWas) {
    NativeWindow window;
    auto* content = new QWidget();
    content->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(content);
    auto* field = new QLineEdit(content);
    auto* button = new QPushButton(QStringLiteral("Dodaj sliku"), content);
    column->addWidget(field);
    column->addWidget(button);
    window.setContentWindow(content);
    window.resize(400, 300);
    window.show();
    window_input::activate(&window);
    if (GetParam().buttonHadFocus) button->setFocus(Qt::TabFocusReason);
    else window.setFocus(Qt::OtherFocusReason);
    pumpEvents();

    // Another window of the program (a file dialog) takes the front, then gives it back.
    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    window_input::activate(&dialog);
    ASSERT_FALSE(window.isActiveWindow());
    dialog.hide();
    window_input::activate(&window);

    ASSERT_TRUE(window.isActiveWindow());
    QWidget* expected = GetParam().buttonHadFocus ? static_cast<QWidget*>(button) : content;
    EXPECT_EQ(QApplication::focusWidget(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeWindowFocusTest,
                         ::testing::Values(FocusCase{"ControlKeepsIt", true}, FocusCase{"ContentTakesIt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
