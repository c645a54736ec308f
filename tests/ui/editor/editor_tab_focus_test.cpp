// Keyboard alone: Tab and Shift+Tab leave the editor's multi-line fields and type nothing.

#include "editor_test_support.h"

#include <QPlainTextEdit>

namespace {

// One row of the test: the name that ends up in the test's name, and the way to reach the field.
struct MultiLineField {
    const char* name;
    // A function rather than a pointer, because the rows are made before any editor exists. The
    // test calls it only after open() has set the page.
    std::function<QPlainTextEdit*(EditorTest&)> find;
};
void PrintTo(const MultiLineField& f, std::ostream* os) { *os << f.name; }

class EditorTabFocusTest : public EditorTest, public ::testing::WithParamInterface<MultiLineField> {};

TEST_P(EditorTabFocusTest, TabAndShiftTabMoveTheFocusOutAndTypeNothing) {
    open(samples::deck(2));
    QPlainTextEdit* field = GetParam().find(*this);
    ASSERT_NE(field, nullptr);
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        // The focus is taken anew in each round, since the first one ends with it outside the
        // field.
        field->setFocus();
        pumpEvents();
        ASSERT_TRUE(field->hasFocus());
        const QString before = field->toPlainText();
        // Qt reports Shift+Tab as Key_Backtab with Shift still held, so key and modifier change
        // together.
        QTest::keyClick(QApplication::focusWidget(), modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        pumpEvents();
        EXPECT_FALSE(field->hasFocus()) << (modifiers == Qt::ShiftModifier ? "Shift+Tab" : "Tab") << " stayed in the field";
        EXPECT_EQ(field->toPlainText(), before) << "a tab character was typed";
    }
    // Equal text alone is not enough: neither key may mark the deck as edited either.
    EXPECT_FALSE(controller().isDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EditorTabFocusTest,
    ::testing::Values(
        MultiLineField{"description", [](EditorTest& t) { return t.page->details()->findChild<QPlainTextEdit*>("field-description"); }},
        MultiLineField{"question", [](EditorTest& t) { return t.editor(0, false); }},
        MultiLineField{"answer", [](EditorTest& t) { return t.editor(0, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
