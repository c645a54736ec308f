// The completion view's actions by keyboard, with keys delivered as the window system delivers
// them: Enter presses the focused action, as Space does, and the focused action shows its mark.

#include "support/ui_test_support.h"

#include "support/window_system_input.h"
#include "ui/shell/focus_visibility.h"
#include "ui/study/study_completion_actions.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <functional>

namespace {

// Puts a plain button ahead of the actions in one column. Focus starts on that button in each
// case, which gives the Tab counts a fixed origin: one Tab reaches the repeat action, two the
// return to the library and three the clearing of progress.
class StudyCompletionKeysTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(600, 300);
        auto* column = new QVBoxLayout(win.get());
        before = Theme::textButton(QStringLiteral("Prije"), win.get());
        column->addWidget(before);
        actions = new StudyCompletionActions(win.get());
        column->addWidget(actions);
        pumpEvents();
    }
    void TearDown() override {
        win.reset();
        UiTest::TearDown();
    }

    std::unique_ptr<QWidget> win;
    QPushButton* before = nullptr;
    StudyCompletionActions* actions = nullptr;
};

TEST_F(StudyCompletionKeysTest, EnterAndSpacePressTheFocusedAction) {
    struct Case {
        const char* name;
        int tabs;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Names the one signal the case expects. It is compared with each action's signal to work
        // out the expected counts, so a case needs no separate numbers.
        void (StudyCompletionActions::*signal)();
    };
    const Case cases[] = {
        {"Ponovi karticu, Return", 1, Qt::Key_Return, Qt::NoModifier, &StudyCompletionActions::repeatClicked},
        {"Vrati se u biblioteku, Return", 2, Qt::Key_Return, Qt::NoModifier, &StudyCompletionActions::returnToLibraryClicked},
        {"Vrati se u biblioteku, keypad Enter", 2, Qt::Key_Enter, Qt::KeypadModifier,
         &StudyCompletionActions::returnToLibraryClicked},
        {"Vrati se u biblioteku, Space", 2, Qt::Key_Space, Qt::NoModifier, &StudyCompletionActions::returnToLibraryClicked},
        {"Obriši sav napredak, Return", 3, Qt::Key_Return, Qt::NoModifier, &StudyCompletionActions::clearProgressClicked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spies are made anew for each case, so their counts start at 0 and earlier presses do
        // not add up.
        QSignalSpy repeat(actions, &StudyCompletionActions::repeatClicked);
        QSignalSpy back(actions, &StudyCompletionActions::returnToLibraryClicked);
        QSignalSpy clear(actions, &StudyCompletionActions::clearProgressClicked);
        before->setFocus(Qt::OtherFocusReason);
        pumpEvents();
        for (int i = 0; i < c.tabs; ++i) window_input::key(win.get(), Qt::Key_Tab);
        window_input::key(win.get(), c.key, c.modifiers);
        // Checks all three signals each time: a press must fire its own action exactly once, not
        // twice, and neither of the others.
        EXPECT_EQ(repeat.count(), c.signal == &StudyCompletionActions::repeatClicked ? 1 : 0);
        EXPECT_EQ(back.count(), c.signal == &StudyCompletionActions::returnToLibraryClicked ? 1 : 0);
        EXPECT_EQ(clear.count(), c.signal == &StudyCompletionActions::clearProgressClicked ? 1 : 0);
    }
}

TEST_F(StudyCompletionKeysTest, TheFocusedActionShowsItsMark) {
    struct Case {
        const char* name;
        int tabs;
        // A function instead of a pointer, so the button is looked up when the case runs.
        std::function<QPushButton*()> button;
        QColor ring;
    };
    const Case cases[] = {
        {"Ponovi karticu", 1, [&] { return actions->repeat(); }, QColor(0x17, 0x44, 0x5B)},
        {"Vrati se u biblioteku", 2, [&] { return actions->returnToLibrary(); }, QColor::fromRgba(StudyActionButton::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = c.button();
        // The middle of the left edge, one pixel in: the focus outline is two pixels wide, the
        // outlined button's own one.
        const QRect edge(1, button->height() / 3, 1, button->height() / 3);
        EXPECT_LT(countNear(button->grab().toImage(), edge, c.ring, 30), edge.height() / 2) << "marked without the focus";
        // Focus is set back without the keyboard, and the Tab presses that follow then move it as
        // a user would, which is the case in which the mark has to show.
        before->setFocus(Qt::OtherFocusReason);
        pumpEvents();
        for (int i = 0; i < c.tabs; ++i) window_input::key(win.get(), Qt::Key_Tab);
        // Confirms where focus landed first, so a wrong tab order is not reported as a missing
        // mark.
        ASSERT_EQ(QApplication::focusWidget(), button);
        ASSERT_TRUE(FocusVisibility::shows(button));
        EXPECT_GE(countNear(button->grab().toImage(), edge, c.ring, 30), edge.height() - 1) << "no focus mark";
    }
}

}  // namespace
