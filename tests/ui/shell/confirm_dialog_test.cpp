/*
 * Asks yes/no questions with confirm() over a page in a test window and checks which answer each
 * way of closing gives. The call returns a QFuture<bool> while the dialog is still open; the tests
 * then find the dialog, act on it by mouse or key, and read the future. They assert that the
 * future is finished before calling result(), which would otherwise block and hang the test. A
 * closed dialog stays in the widget tree until its deferred delete runs, so a loop that searches
 * the window again flushes those events first.
 */
#include "support/ui_test_support.h"

#include "ui/shell/confirm_dialog.h"
#include "support/window_system_input.h"
#include "ui/shell/focus_visibility.h"

#include <QDir>
#include <QShortcut>

#include <stdexcept>

namespace {

class ConfirmDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(800, 600);
        page = new QWidget(win.get());
        page->setGeometry(win->rect());
        page->show();
    }

    // Searches the whole window and not just the page the question was asked from. Gives null when
    // no dialog is left in the tree.
    ConfirmDialog* dialog() const { return win->findChild<ConfirmDialog*>(); }

    std::unique_ptr<QWidget> win;
    // Owned by the window as its child, so it dangles once a test resets win.
    QWidget* page = nullptr;
};

TEST_F(ConfirmDialogTest, DefaultsToDeleteAndStartsFocusOnCancel) {
    // No action label is passed, so the button text checked below is the default one.
    QFuture<bool> answer = confirm(page, QStringLiteral("Obrisati skup?"), QStringLiteral("„Biologija” · 12 kartica."));
    ConfirmDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), QStringLiteral("Obrisati skup?"));
    EXPECT_EQ(d->message(), QStringLiteral("„Biologija” · 12 kartica."));
    EXPECT_EQ(d->cancelButton()->text(), QStringLiteral("Odustani"));
    EXPECT_EQ(d->actionButton()->text(), QStringLiteral("Obriši"));
    // "Odustani" comes first, then the action.
    EXPECT_LT(d->cancelButton()->geometry().x(), d->actionButton()->geometry().x());
    EXPECT_EQ(QApplication::focusWidget(), d->cancelButton());
    // The error appears while the question is still open. The Enter below goes to whichever widget
    // has the focus, so the error must not take it from the dialog.
    showError(page, std::runtime_error("x"));
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("confirm-dialog")));

    // Enter answers with the focused button: no.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
}

TEST_F(ConfirmDialogTest, EveryWayOfClosingButTheActionAnswersNo) {
    struct Case {
        const char* name;
        // Performs one way of closing on the open dialog. The key cases ignore the argument and
        // send to the focus widget, where a real key press would arrive.
        std::function<void(ConfirmDialog*)> close;
        bool expected;
    };
    const Case cases[] = {
        {"Odustani", [](ConfirmDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
        {"Escape", [](ConfirmDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
        {"back action", [](ConfirmDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); },
         false},
        {"click outside", [](ConfirmDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); }, false},
        {"action", [](ConfirmDialog* d) { QTest::mouseClick(d->actionButton(), Qt::LeftButton); }, true},
    };
    for (const Case& c : cases) {
        QFuture<bool> answer = confirm(page, QStringLiteral("Uvesti skup?"), QStringLiteral("Poruka"), QStringLiteral("Uvezi"));
        ConfirmDialog* d = dialog();
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->actionButton()->text(), QStringLiteral("Uvezi"));
        c.close(d);
        ASSERT_TRUE(answer.isFinished()) << c.name;
        EXPECT_EQ(answer.result(), c.expected) << c.name;
        // Deletes the closed dialog now. Otherwise the check below would still find it, and the
        // next round could pick up the old dialog in place of the new one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr) << c.name;
    }
}

TEST_F(ConfirmDialogTest, ClickOnThePanelItselfKeepsTheQuestionOpen) {
    QFuture<bool> answer = confirm(page, QStringLiteral("Obrisati?"), QStringLiteral("Poruka"));
    ConfirmDialog* d = dialog();
    const QRect panel = d->panel()->geometry();
    // The click is sent to the dialog itself at a point over the panel, so the dialog has to
    // compare the position with the panel and cannot rely on the panel swallowing the event.
    QTest::mouseClick(d, Qt::LeftButton, {}, panel.topLeft() + QPoint(30, 30));
    // A press inside the panel released on the backdrop is a drag, not a click outside.
    QTest::mousePress(d, Qt::LeftButton, {}, panel.topLeft() + QPoint(30, 30));
    // Released at the same (5, 5) that answers no when the press began there too, so only the
    // place of the press makes the difference.
    QTest::mouseRelease(d, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(answer.isFinished());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ConfirmDialogTest, KeepsKeyboardAndShortcutsAwayFromThePageBeneath) {
    auto* field = new QPushButton(QStringLiteral("Ispod"), page);
    field->show();
    int fired = 0;
    // A QShortcut is active for its whole window by default, and the dialog lives in that same
    // window, so it would fire here unless the dialog held it back.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), page);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    // Set before asking, so that there is a known widget for the focus to return to.
    field->setFocus();

    QFuture<bool> answer = confirm(page, QStringLiteral("Obrisati?"), QStringLiteral("Poruka"));
    ConfirmDialog* d = dialog();
    // Tab cycles between the dialog's two buttons only.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->actionButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->cancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(answer.isFinished());
    // Focus returns to where it was, and the shortcut works again.
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Also serves as the control for the zero above: it shows that the shortcut does work when no
    // dialog is open.
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
}

// The keyboard's mark on the dialog's first button shows at once when a key opened the dialog, and
// not when a click did.
TEST_F(ConfirmDialogTest, TheFirstButtonShowsTheKeyboardMarkOnlyWhenAKeyOpenedIt) {
    struct Case {
        const char* name;
        std::function<void(QPushButton*)> press;
        bool marked;
    };
    // The click comes last on purpose of the check: a mark left over from the two key rounds would
    // show up in it.
    const Case cases[] = {
        {"Space",
         [](QPushButton* b) {
             b->setFocus(Qt::TabFocusReason);
             QTest::keyClick(b, Qt::Key_Space);
         },
         true},
        {"Enter",
         [](QPushButton* b) {
             b->setFocus(Qt::TabFocusReason);
             QTest::keyClick(b, Qt::Key_Return);
         },
         true},
        {"click", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }, false},
    };
    auto* opener = Theme::filledButton(QStringLiteral("Obriši skup"), page);
    opener->move(20, 20);
    opener->show();
    QFuture<bool> answer;
    // The question is asked from inside the clicked handler, so the dialog opens while the key or
    // mouse event that caused it is still being handled.
    QObject::connect(opener, &QPushButton::clicked, page,
                     [&] { answer = confirm(page, QStringLiteral("Obrisati skup?"), QStringLiteral("Poruka")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has to start from mouse use, or the key of the round before could decide the
        // mark.
        QTest::mouseClick(win.get(), Qt::LeftButton, {}, QPoint(1, 1));  // no key pressed before
        answer = {};
        c.press(opener);
        auto* d = qobject_cast<ConfirmDialog*>(ModalOverlay::topmost());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), d->cancelButton());
        EXPECT_EQ(FocusVisibility::shows(d->cancelButton()), c.marked);
        // Closed directly, without a further key or click that would count as input for the next
        // round.
        d->done(false);
        pumpEvents();
    }
}

TEST_F(ConfirmDialogTest, WindowClosingWithTheQuestionOpenAnswersNo) {
    QFuture<bool> answer = confirm(page, QStringLiteral("Obrisati?"), QStringLiteral("Poruka"));
    // Destroys the page and the dialog with the window. The future is held by the test, so it can
    // still be read, and it must be finished with no, not left waiting.
    win.reset();
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
}

TEST_F(ConfirmDialogTest, OutsideTextIsShownAsPlainText) {
    QFuture<bool> answer = confirm(page, QStringLiteral("<b>Skup</b>"), QStringLiteral("<img src=x>"));
    ConfirmDialog* d = dialog();
    // With QLabel's default automatic format the tags would be taken as markup, and text from a
    // user could change the look of the dialog or name an image to load.
    for (QLabel* label : d->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(d->title(), QStringLiteral("<b>Skup</b>"));
}

// Enter, as the keyboard gives it, answers with the button the dialog opened on: no for a question
// that destroys something, yes for one that only adds.
TEST_F(ConfirmDialogTest, EnterFollowsWhatTheActionDoes) {
    struct Case {
        const char* name;
        ConfirmAction kind;
        bool answer;
    };
    const Case cases[] = {{"destroys", ConfirmAction::Destroys, false}, {"adds", ConfirmAction::Adds, true}};
    for (const Case& c : cases) {
        QFuture<bool> answer = confirm(page, QStringLiteral("Pitanje?"), QStringLiteral("Poruka"),
                                       QStringLiteral("Da"), c.kind);
        ConfirmDialog* d = dialog();
        ASSERT_NE(d, nullptr) << c.name;
        // The focus decides the answer, so it is checked first: the action for a question that
        // adds, cancel for one that destroys.
        EXPECT_EQ(QApplication::focusWidget(), c.answer ? d->actionButton() : d->cancelButton()) << c.name;
        // Sent to the window, not to a chosen widget, so the normal delivery has to bring it to
        // the focused button.
        window_input::key(win.get(), Qt::Key_Return);
        ASSERT_TRUE(answer.isFinished()) << c.name;
        EXPECT_EQ(answer.result(), c.answer) << c.name;
        // Removes this round's dialog, so that dialog() finds the new one in the next round.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
