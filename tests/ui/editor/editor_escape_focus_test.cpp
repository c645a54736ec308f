// Leaving the editor with Escape asks first; the question, opened from the keyboard, shows where
// the focus is at once, before any Tab.

#include "editor_test_support.h"

#include "support/window_system_input.h"
#include "ui/shell/focus_visibility.h"

namespace {

TEST_F(EditorTest, TheQuestionOpenedByEscapeShowsTheFocusMark) {
    open(samples::deck(2));
    QLineEdit* title = line(EditorController::Field::title);
    type(title, QStringLiteral("x"));
    ASSERT_TRUE(controller().isDirty());
    // The pointer was the last thing used before the key.
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_FALSE(FocusVisibility::shows(title));

    window_input::key(title, Qt::Key_Escape);
    ASSERT_TRUE(waitForQuestion(QStringLiteral("Odbaciti promjene?")));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(question()->isAncestorOf(focus)) << "the focus is outside the question";
    EXPECT_TRUE(FocusVisibility::shows(focus)) << "no mark on " << focus->metaObject()->className();

    // Escape again keeps the page, and the focus goes back to the title.
    window_input::key(focus, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return question() == nullptr; }));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(title->hasFocus());
}

}  // namespace
