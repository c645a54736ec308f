// Enter runs a dialog's main action, with keys delivered as the window system delivers them: from a
// one-line field, a drop-down or a check box it presses the default button when that is enabled;
// a focused button and a multi-line field keep Enter for themselves.

#include "support/ui_test_support.h"

#include "domain/library_pack.h"
#include "support/document_samples.h"
#include "support/window_system_input.h"
#include "ui/ai/ai_text_source_dialog.h"
#include "ui/editor/image_url_dialog.h"
#include "ui/editor/new_category_dialog.h"
#include "ui/library/category_covers.h"
#include "ui/library/library_dialog.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/modal_overlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace {

// Gives each test a window to open dialogs over and closes whatever is still open afterwards. Keys
// are sent to the window and travel to the focus widget from there, so a test has to put the focus
// in place before it types.
class DialogDefaultButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(800, 600);
    }
    // Closes open dialogs from the top down while their window still exists, then destroys the
    // window and lets pending events run before the base class cleans up. The loop ends only
    // because done() takes a dialog off the top; one that refused to close would keep it running.
    void TearDown() override {
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }
    // Types text into the focus widget, key by key, as the window system sends it.
    void typeText(const QString& text) {
        // A text field inserts the text carried by the event, so the key code can stay unknown and
        // any character, accented ones included, can be typed without a key table.
        for (const QChar c : text) window_input::key(win.get(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    }

    std::unique_ptr<QWidget> win;
};

// A dialog with one control of each kind, a cancel button and a main action.
struct Sampler {
    // The widgets are borrowed: they belong to the dialog, and the dialog to the window. Pressing
    // cancel can therefore leave these pointers dangling.
    LibraryDialog* dialog;
    QLineEdit* line;
    QComboBox* combo;
    QCheckBox* check;
    QPlainTextEdit* text;
    QPushButton* cancel;
    QPushButton* main;
    int mainPresses = 0;
    int cancelPresses = 0;
};

// One control to focus and the number of presses that a single Enter must cause. prepare may be
// null; when set, it changes the dialog after it has opened.
struct ControlCase {
    const char* name;
    std::function<QWidget*(Sampler&)> focus;
    std::function<void(Sampler&)> prepare;
    int mainPresses;
    int cancelPresses;
};
// Found by GoogleTest through the argument's type. Without it a failing case would be printed as
// raw bytes instead of its name.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class DefaultButtonControls : public DialogDefaultButtonTest, public ::testing::WithParamInterface<ControlCase> {};

// Builds the sample dialog, focuses the control of the case, sends one Enter and compares both
// press counters. The text field is checked as well, to see that Enter starts a line there and
// leaves it alone when another control has the focus.
TEST_P(DefaultButtonControls, EnterOnTheFocusedControl) {
    const ControlCase& c = GetParam();
    auto s = std::make_unique<Sampler>();
    s->dialog = new LibraryDialog(win.get(), QStringLiteral("Primjer"));
    s->line = new QLineEdit();
    s->combo = new QComboBox();
    s->combo->addItems({QStringLiteral("Jedan"), QStringLiteral("Dva")});
    s->check = new QCheckBox(QStringLiteral("Oznaka"));
    s->text = new QPlainTextEdit();
    for (QWidget* w : {static_cast<QWidget*>(s->line), static_cast<QWidget*>(s->combo),
                       static_cast<QWidget*>(s->check), static_cast<QWidget*>(s->text)})
        s->dialog->content()->addWidget(w);
    s->cancel = s->dialog->addCancel();
    s->main = Theme::filledButton(QStringLiteral("Spremi"));
    s->dialog->actions()->addWidget(s->main);
    // The counters live in the heap object, so the captured address stays valid until the test
    // body ends.
    QObject::connect(s->main, &QPushButton::clicked, [raw = s.get()] { ++raw->mainPresses; });
    QObject::connect(s->cancel, &QPushButton::clicked, [raw = s.get()] { ++raw->cancelPresses; });
    DialogDefaultButton::set(s->dialog, s->main);
    s->dialog->open();
    pumpEvents();
    // Runs after the dialog is open and its default button is set, so Enter has to look at the
    // button's state when it is pressed, not when it was chosen.
    if (c.prepare) c.prepare(*s);
    QWidget* focus = c.focus(*s);
    focus->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    // Without the focus on the intended control, the counts below would describe a different case.
    ASSERT_TRUE(focus->hasFocus());
    const QString textBefore = s->text->toPlainText();

    // Worked out before Enter, because afterwards the dialog and its widgets may be gone.
    const bool inText = focus == s->text;
    // Turns null if the field is deleted, which makes a dialog that closed unexpectedly a failed
    // assertion and not a read of freed memory.
    const QPointer<QPlainTextEdit> text(s->text);
    window_input::key(win.get(), Qt::Key_Return);
    EXPECT_EQ(s->mainPresses, c.mainPresses);
    EXPECT_EQ(s->cancelPresses, c.cancelPresses);
    if (c.cancelPresses > 0) return;  // "Odustani" closed the dialog
    ASSERT_FALSE(text.isNull());
    // The field starts empty, so the multi-line case expects exactly one line break and the other
    // cases expect nothing.
    EXPECT_EQ(text->toPlainText(), textBefore + (inText ? QStringLiteral("\n") : QString())) << "Enter starts a line";
}

// The two numbers are presses of the main action and of cancel. A focused cancel button gives 0
// and 1, as it keeps Enter for itself; a disabled or hidden main action gives 0 and 0, so Enter
// does not fall back to cancel. The name becomes the end of the test's name, as in
// EnterOnTheFocusedControl/drop_down, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Controls, DefaultButtonControls,
    ::testing::Values(
        ControlCase{"one_line_field", [](Sampler& s) { return s.line; }, nullptr, 1, 0},
        ControlCase{"drop_down", [](Sampler& s) { return s.combo; }, nullptr, 1, 0},
        ControlCase{"check_box", [](Sampler& s) { return s.check; }, nullptr, 1, 0},
        ControlCase{"dialog_itself", [](Sampler& s) { return s.dialog; }, nullptr, 1, 0},
        ControlCase{"multi_line_field", [](Sampler& s) { return s.text; }, nullptr, 0, 0},
        ControlCase{"focused_cancel", [](Sampler& s) { return s.cancel; }, nullptr, 0, 1},
        ControlCase{"disabled_main_action", [](Sampler& s) { return s.line; },
                    [](Sampler& s) { s.main->setEnabled(false); }, 0, 0},
        ControlCase{"hidden_main_action", [](Sampler& s) { return s.line; }, [](Sampler& s) { s.main->hide(); },
                    0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogDefaultButtonTest, TheKeypadsEnterPressesItTooButAHeldKeyOnlyOnce) {
    auto* dialog = new LibraryDialog(win.get(), QStringLiteral("Primjer"));
    auto* line = new QLineEdit();
    dialog->content()->addWidget(line);
    QPushButton* main = Theme::filledButton(QStringLiteral("Spremi"));
    dialog->actions()->addWidget(main);
    int presses = 0;
    QObject::connect(main, &QPushButton::clicked, [&] { ++presses; });
    DialogDefaultButton::set(dialog, main);
    dialog->open();
    line->setFocus();
    pumpEvents();
    // The keypad sends Key_Enter with a modifier, a different key code from the Key_Return of the
    // main keyboard, so both have to be recognised.
    window_input::key(win.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(presses, 1);
    // Calls Qt's own test hook directly because its last argument marks the event as an
    // auto-repeat. The count must stay at 1, or holding Enter down would run the action again and
    // again.
    qt_handleKeyEvent(win->windowHandle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    pumpEvents();
    EXPECT_EQ(presses, 1) << "an auto-repeated Enter pressed again";
}

// The dialogs with a name or address field: Enter there gives what their main action gives.
struct FieldDialogCase {
    const char* name;
    // Opens the dialog over `context`; the future's text tells what it closed with ("" for nothing).
    std::function<QFuture<QString>(QWidget* context)> open;
    // Goes into the field key by key after it has been cleared.
    QString typed;
    // The answer as text, in the form the case's own describe() call builds. It is never empty
    // here, so a dialog that closed without an answer fails the comparison.
    QString expected;
};
void PrintTo(const FieldDialogCase& c, std::ostream* os) { *os << c.name; }

// Turns a dialog's typed answer into text, so that dialogs with different answer types fit one
// table. An answer of nullopt becomes an empty string. T has to be named by the caller, since it
// cannot be deduced from a lambda passed as a std::function.
template <typename T>
QFuture<QString> describe(QFuture<std::optional<T>> future, std::function<QString(const T&)> text) {
    // The function is captured by copy because the continuation runs when the dialog closes, long
    // after this call has returned.
    return future.then([text](const std::optional<T>& r) { return r ? text(*r) : QString(); });
}

class FieldDialogs : public DialogDefaultButtonTest, public ::testing::WithParamInterface<FieldDialogCase> {};

TEST_P(FieldDialogs, EnterInTheFieldRunsTheMainAction) {
    const FieldDialogCase& c = GetParam();
    QFuture<QString> closed = c.open(win.get());
    // Waits for the dialog, since it need not be up yet when the opening call returns.
    ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() != nullptr; }));
    ModalOverlay* dialog = ModalOverlay::topmost();
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << "the dialog opens with the focus in its field";
    // Makes sure that the field belongs to the topmost dialog and not to something beneath it.
    ASSERT_TRUE(dialog->isAncestorOf(field));
    // The dialog may have filled in a name of its own, which would otherwise be mixed with the
    // typed text.
    field->clear();
    typeText(c.typed);
    ASSERT_EQ(field->text(), c.typed);
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntilFinished(closed)) << "Enter left the dialog open";
    EXPECT_EQ(closed.result(), c.expected);
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
}

// Two categories without a parent. The cases refer to them by the ids a and b, and the clash test
// by the name Kemija.
LibraryOrganization twoAreas() {
    LibraryOrganization tree;
    tree.categories = {samples::category("a", "Biologija", std::nullopt), samples::category("b", "Kemija", std::nullopt)};
    return tree;
}

// Each case opens a dialog, leaves the focus in its one-line field and describes the answer as
// text. Where the dialog starts on another control, the case moves the focus itself; if that
// failed, the test would stop at its check for a focused line edit.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, FieldDialogs,
    ::testing::Values(
        FieldDialogCase{"editor_new_category",
                        [](QWidget* context) {
                            const LibraryOrganization tree = twoAreas();
                            // The parent b is passed in as the choice and not touched, so typing
                            // Organska and pressing Enter gives "Organska @ b".
                            return describe<NewCategoryAnswer>(
                                askNewCategory(context, 1, tree.flattened(), QString("b"), tree),
                                [](const NewCategoryAnswer& a) { return a.name + QStringLiteral(" @ ") + *a.parentId; });
                        },
                        "Organska", "Organska @ b"},
        FieldDialogCase{"editor_picture_address",
                        [](QWidget* context) {
                            return describe<QString>(imageUrlDialog(context), [](const QString& a) { return a; });
                        },
                        "https://primjer.hr/a.png", "https://primjer.hr/a.png"},
        FieldDialogCase{"category_cover_address",
                        [](QWidget* context) {
                            return describe<QString>(category_covers::imageUrlDialog(context),
                                                     [](const QString& a) { return a; });
                        },
                        "https://primjer.hr/b.png", "https://primjer.hr/b.png"},
        FieldDialogCase{"pack_import_area_name",
                        [](QWidget* context) {
                            LibraryOrganization tree = twoAreas();
                            SkribDocument d = samples::deck(2);
                            tree.documentCategories.set(d.id, QStringLiteral("a"));
                            // The pack holds one deck filed under area a. It is imported into a
                            // separate tree that has the same two areas.
                            const LibraryPack pack = LibraryPack::select(tree, {d}, "a", {d.id});
                            auto future = packImportDialog(context, pack, twoAreas());
                            // The target drop-down has the focus first; the name field is one Tab on.
                            if (QWidget* focus = QApplication::focusWidget()) {
                                if (auto* name = focus->window()->findChild<QLineEdit*>("pack-import-name"))
                                    name->setFocus(Qt::TabFocusReason);
                            }
                            // An answer without an area id stands for a new area and is written as
                            // "new", so the typed name gives "new Prirodoslovlje".
                            return describe<PackImportOptions>(future, [](const PackImportOptions& o) {
                                return o.areaId.value_or(QStringLiteral("new")) + QStringLiteral(" ") + o.areaName;
                            });
                        },
                        "Prirodoslovlje", "new Prirodoslovlje"},
        FieldDialogCase{"ai_text_source_name",
                        [](QWidget* context) {
                            auto future = AiTextSourceDialog::ask(context);
                            // The text first, then the name field with Enter.
                            auto* text = context->window()->findChild<QPlainTextEdit*>("ai-text-source-text");
                            // Set directly and not typed, because the case's typed text is meant
                            // for the name field. The answer joins both parts as label, colon and
                            // text.
                            if (text) text->setPlainText(QStringLiteral("Stanica je osnovna jedinica života."));
                            if (auto* name = context->window()->findChild<QLineEdit*>("ai-text-source-name"))
                                name->setFocus(Qt::TabFocusReason);
                            return describe<AiTextSourceDialog::Text>(future, [](const AiTextSourceDialog::Text& t) {
                                return t.label + QStringLiteral(": ") + t.text;
                            });
                        },
                        "Biologija 1", "Biologija 1: Stanica je osnovna jedinica života."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogDefaultButtonTest, EnterInTheEditorsNewCategoryDialogAsksOnceAndKeepsItOpenOnAClash) {
    const LibraryOrganization tree = twoAreas();
    // No parent is given, so the new category would stand beside Biologija and Kemija.
    QFuture<std::optional<NewCategoryAnswer>> answer = askNewCategory(win.get(), 0, tree.flattened(), std::nullopt, tree);
    ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() != nullptr; }));
    auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(name, nullptr);
    // Differs from the existing Kemija only in its first letter's case, so the comparison has to
    // ignore case for this to be refused.
    typeText(QStringLiteral("kemija"));
    window_input::key(win.get(), Qt::Key_Return);
    auto* error = win->findChild<QLabel*>("new-category-error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible()) << "a clashing name is refused in the dialog";
    // The refusal leaves the question unanswered. The same field is then used for a second try,
    // which works only if it still has the focus.
    EXPECT_FALSE(answer.isFinished());
    name->clear();
    typeText(QStringLiteral("Fizika"));
    window_input::key(win.get(), Qt::Key_Return);
    // The refused name must leave nothing behind: a free name and one Enter are enough to finish.
    ASSERT_TRUE(pumpUntilFinished(answer));
    ASSERT_TRUE(answer.result().has_value());
    EXPECT_EQ(answer.result()->name, QStringLiteral("Fizika"));
}

// The opposite of the one-line fields: Enter between the two words must end up in the text as a
// line break, and the dialog must stay open without an answer. The fixture closes it afterwards.
TEST_F(DialogDefaultButtonTest, EnterInTheAiTextFieldStartsALineAndAddsNothing) {
    auto future = AiTextSourceDialog::ask(win.get());
    ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() != nullptr; }));
    auto* text = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    ASSERT_NE(text, nullptr);
    typeText(QStringLiteral("Prvi"));
    window_input::key(win.get(), Qt::Key_Return);
    typeText(QStringLiteral("Drugi"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Prvi\nDrugi"));
    EXPECT_FALSE(future.isFinished());
}

}  // namespace
