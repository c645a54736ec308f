/*
 * Drives a BoldSideField with keys, clicks and pastes and checks that its text, its bold spans and
 * its layout stay in step. The fixture's make() puts a fresh field into a window; the field's
 * change callback writes the edit back into `side`, as an owner would, and counts it in `changes`.
 * Checks then compare the stored text and spans with what shownBold() reads from the editor's
 * layout. Spans are half-open ranges of UTF-16 offsets, so {5, 10} covers offsets 5 to 9. The
 * closing cases hand a controller from one field to the next.
 */
#include "support/ui_test_support.h"

#include "domain/bold_ranges.h"
#include "support/pump_events.h"
#include "support/window_system_input.h"
#include "ui/cards/bold_editing_controller.h"
#include "ui/cards/bold_side_field.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class BoldSideFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(600, 400);
        column = new QVBoxLayout(win.get());
    }
    // Replaces the field under test by one with the given text and spans. Only these two parts of
    // `side` are set, so a font size chosen earlier stays, and `changes` is not reset either.
    BoldSideField* make(const QString& text, BoldRanges ranges, bool enabled = true) {
        side.text = text;
        side.boldRanges = std::move(ranges);
        // The callback stores what the field reports. Without it `side` would keep the initial
        // text and the later comparisons would say nothing about the edit.
        field = new BoldSideField(side, QStringLiteral("Pitanje"), enabled,
                                  [this](const QString& text, const BoldRanges& ranges) {
                                      side.text = text;
                                      side.boldRanges = ranges;
                                      ++changes;
                                  },
                                  win.get());
        // On the first call this is null, and deleting null does nothing. Later it removes the
        // field of the round before, so that only one stands in the layout.
        delete previous;
        previous = field;
        column->insertWidget(0, field);
        // The events let the new field be laid out and shown before it takes the focus, which key
        // input through the window needs.
        pumpEvents();
        field->editor()->setFocus();
        return field;
    }
    // Without an anchor the cursor is collapsed at `position`. With one, the text between the two
    // is selected and the cursor stands at `position`: (5, 3) selects offsets 3 and 4 from left to
    // right, (2, 6) selects 2 to 5 from right to left.
    void placeCursor(int position, int anchor = -1) {
        QTextCursor cursor = field->editor()->textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
        field->editor()->setTextCursor(cursor);
    }
    // Sends one key per character, so typing "xy" reaches the callback as two changes.
    void type(const QString& text) { QTest::keyClicks(field->editor(), text); }
    // The stretches shown in bold, as the editor lays them out (UTF-16 offsets of the side's text).
    BoldRanges shownBold() const {
        BoldRanges shown;
        // A format's start counts from its own block, so the block's position is added: in
        // "ab\ncd" the second block begins at 3, and its format 0 to 2 becomes {3, 5}. A span that
        // crosses a line break comes back in one piece per block.
        for (QTextBlock b = field->editor()->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange& r : b.layout()->formats())
                if (r.format.fontWeight() == 700) shown.append({b.position() + r.start, b.position() + r.start + r.length});
        return shown;
    }

    std::unique_ptr<QWidget> win;
    QVBoxLayout* column = nullptr;
    // The field that the next make() deletes. A QPointer turns null when its object is deleted
    // elsewhere, so the delete cannot hit the same field twice.
    QPointer<BoldSideField> previous;
    CardSide side;
    BoldSideField* field = nullptr;
    int changes = 0;
};

// A span takes in what is typed at its first offset or inside it, but not what is typed at its
// end. With {5, 10} and two letters, offsets 5 and 7 give {5, 12}, offset 10 leaves {5, 10}, and
// offset 2 moves the span to {7, 12}.
TEST_F(BoldSideFieldTest, TypingInsideAtTheStartAndRightAfterASpan) {
    struct Case {
        const char* name;
        int at;
        BoldRanges expected;
    };
    // "abcdefghij" with "fghij" bold.
    const Case cases[] = {
        {"inside", 7, {{5, 12}}},
        {"at the first offset", 5, {{5, 12}}},
        {"right after the last character", 10, {{5, 10}}},
        {"before the span", 2, {{7, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(QStringLiteral("abcdefghij"), {{5, 10}});
        placeCursor(c.at);
        type(QStringLiteral("xy"));
        EXPECT_EQ(side.text.size(), 12);
        EXPECT_EQ(side.boldRanges, c.expected);
        EXPECT_EQ(shownBold(), c.expected);
        EXPECT_EQ(changes, 2);
        // make() leaves the counter alone, so it is cleared for the next case.
        changes = 0;
    }
}

// The letter goes in at 0, but "ab" and "aab" share the beginning "a", so the insertion counts as
// made at offset 1. That is the span's first offset, where new text joins the span: {1, 2} becomes
// {1, 3}, not {2, 3}.
TEST_F(BoldSideFieldTest, SameLetterTypedBeforeItsTwinIsLocatedByTheCommonBeginning) {
    make(QStringLiteral("ab"), {{1, 2}});
    placeCursor(0);
    type(QStringLiteral("a"));
    EXPECT_EQ(side.text, QStringLiteral("aab"));
    EXPECT_EQ(side.boldRanges, (BoldRanges{{1, 3}}));
}

TEST_F(BoldSideFieldTest, DeletingShortensOrRemovesASpan) {
    make(QStringLiteral("abcdefghij"), {{5, 10}});
    // Offsets 6 and 7 lie within {5, 10}, so the span loses two units and ends at 8.
    placeCursor(8, 6);
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(side.boldRanges, (BoldRanges{{5, 8}}));
    // The selection now covers the whole span {5, 8} and one plain letter before it. A span left
    // with no length is removed, not kept as an empty range.
    placeCursor(8, 4);
    QTest::keyClick(field->editor(), Qt::Key_Delete);
    EXPECT_EQ(side.text, QStringLiteral("abcd"));
    EXPECT_TRUE(side.boldRanges.isEmpty());
    EXPECT_TRUE(shownBold().isEmpty());
}

TEST_F(BoldSideFieldTest, ToggleMakesPartOfASpanPlainAndAPartlyBoldSelectionBold) {
    make(QStringLiteral("abcdefghij"), {{0, 10}});
    QToolButton* bold = field->boldButton();
    EXPECT_EQ(bold->toolTip(), QStringLiteral("Podebljaj odabrani tekst"));
    EXPECT_FALSE(bold->isEnabled());  // collapsed cursor
    // The selection is bold throughout, so the toggle makes it plain and the one span splits into
    // {0, 3} and {5, 10}.
    placeCursor(5, 3);
    ASSERT_TRUE(bold->isEnabled());
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(side.boldRanges, (BoldRanges{{0, 3}, {5, 10}}));
    EXPECT_EQ(shownBold(), (BoldRanges{{0, 3}, {5, 10}}));
    EXPECT_EQ(side.text, QStringLiteral("abcdefghij"));
    EXPECT_EQ(changes, 1);
    // Selected from right to left, partly bold: all of it becomes bold.
    placeCursor(2, 6);
    QTest::mouseClick(bold, Qt::LeftButton);
    // Filling the gap joins the pieces again into one span; touching spans are not left side by
    // side.
    EXPECT_EQ(side.boldRanges, (BoldRanges{{0, 10}}));
}

// Keys as the window system delivers them, through the shortcut map.
TEST_F(BoldSideFieldTest, CtrlBTogglesTheSelectionAsTheButtonDoes) {
    make(QStringLiteral("abcdefghij"), {});
    placeCursor(5, 0);
    window_input::key(win.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(side.boldRanges, (BoldRanges{{0, 5}}));
    EXPECT_EQ(shownBold(), (BoldRanges{{0, 5}}));
    EXPECT_EQ(side.text, QStringLiteral("abcdefghij")) << "Ctrl+B typed into the field";
    EXPECT_EQ(changes, 1);
    // The selection outlives the first toggle, so the second press acts on the same five letters,
    // now wholly bold.
    window_input::key(win.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(side.boldRanges.isEmpty()) << "a second Ctrl+B makes it plain again";
    EXPECT_EQ(changes, 2);
    // Without a selection there is nothing to toggle.
    placeCursor(3);
    window_input::key(win.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(side.boldRanges.isEmpty());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(side.text, QStringLiteral("abcdefghij"));
}

// Both fields hold a selection that could be toggled. Only the focus tells them apart, so a
// shortcut that reached the wrong field would show in one of the two counters.
TEST_F(BoldSideFieldTest, CtrlBReachesOnlyTheFieldWithTheFocus) {
    make(QStringLiteral("abcdefghij"), {});
    placeCursor(5, 0);
    CardSide other;
    other.text = QStringLiteral("klmnop");
    int otherChanges = 0;
    auto* second = new BoldSideField(other, QStringLiteral("Odgovor"), true,
                                     [&](const QString&, const BoldRanges&) { ++otherChanges; }, win.get());
    column->addWidget(second);
    pumpEvents();
    QTextCursor all = second->editor()->textCursor();
    all.select(QTextCursor::Document);
    second->editor()->setTextCursor(all);
    second->editor()->setFocus();
    pumpEvents();
    window_input::key(win.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(otherChanges, 1);
    EXPECT_EQ(changes, 0) << "the field without the focus changed too";
    EXPECT_TRUE(side.boldRanges.isEmpty());
}

TEST_F(BoldSideFieldTest, TheBoldButtonIsATabStopWhileThereIsASelection) {
    make(QStringLiteral("abcdefghij"), {});
    auto* before = new QPushButton(QStringLiteral("Prije"), win.get());
    column->insertWidget(0, before);
    pumpEvents();
    QToolButton* bold = field->boldButton();
    // No selection: Tab goes past the disabled button straight into the field.
    before->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    window_input::key(win.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field->editor());
    // With a selection the button is enabled and enters the tab order, just before the editor.
    placeCursor(10, 6);
    window_input::key(win.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), bold) << "Shift+Tab from the field reaches the bold button";
    window_input::key(win.get(), Qt::Key_Space);
    EXPECT_EQ(side.boldRanges, (BoldRanges{{6, 10}}));
    EXPECT_EQ(changes, 1);
    // A click on the button leaves the focus and the selection in the field.
    field->editor()->setFocus();
    pumpEvents();
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_TRUE(field->editor()->hasFocus());
    // The click toggled as well: "ghij" was wholly bold after the space key, so now it is plain.
    EXPECT_TRUE(side.boldRanges.isEmpty());
    EXPECT_EQ(field->editor()->textCursor().selectedText(), QStringLiteral("ghij"));
}

// The selection is made while the field is disabled and does not change afterwards. Enabling the
// field must therefore update the button by itself, without waiting for a selection change.
TEST_F(BoldSideFieldTest, ButtonFollowsTheFieldsEnabledState) {
    make(QStringLiteral("abcdefghij"), {}, false);
    placeCursor(5, 0);
    EXPECT_FALSE(field->editor()->isEnabled());
    EXPECT_FALSE(field->boldButton()->isEnabled());
    field->setFieldEnabled(true);
    EXPECT_TRUE(field->boldButton()->isEnabled());
}

TEST_F(BoldSideFieldTest, PastedRichTextArrivesPlainAndSpansAreRebased) {
    make(QStringLiteral("abcdefghij"), {{5, 10}});
    auto* mime = new QMimeData();
    mime->setHtml(QStringLiteral("<b style=\"color:red\">XY</b>"));
    mime->setText(QStringLiteral("XY"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    placeCursor(2);
    field->editor()->paste();
    EXPECT_EQ(side.text, QStringLiteral("abXYcdefghij"));
    // Two units pasted at offset 2 lie before the span, so it moves from {5, 10} to {7, 12}.
    EXPECT_EQ(side.boldRanges, (BoldRanges{{7, 12}}));
    // The document carries no formatting of its own: bold is only what the spans say.
    for (QTextBlock b = field->editor()->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_NE(it.fragment().charFormat().fontWeight(), 700);
            EXPECT_FALSE(it.fragment().charFormat().foreground().color() == QColor(Qt::red));
        }
    EXPECT_EQ(shownBold(), (BoldRanges{{7, 12}}));
}

// Qt's own plain text export turns a no-break space into a space and U+2028 into a newline. Text
// read back that way would lose both characters on the first edit, although the offsets would
// still fit.
TEST_F(BoldSideFieldTest, NoBreakSpacesAndLineSeparatorsSurviveTheRoundTrip) {
    const QString text = QStringLiteral("a\u00A0b\u2028c\nd");
    make(text, {{4, 5}});
    placeCursor(int(text.size()));
    type(QStringLiteral("e"));
    EXPECT_EQ(side.text, text + QStringLiteral("e"));
    EXPECT_EQ(side.boldRanges, (BoldRanges{{4, 5}}));
    EXPECT_EQ(shownBold(), (BoldRanges{{4, 5}}));
}

// Imported decks bring texts with other line breaks than the field's own "\n".
TEST_F(BoldSideFieldTest, StoredLineBreaksKeepTheSpansOnTheirLettersThroughAnEdit) {
    // The field shows CR LF as one newline, so a span behind a pair moves back by one for each
    // pair before it: in "ab\r\ncd", {4, 6} becomes {3, 5}. A span on the CR alone vanishes, and
    // {0, 3}, ending between CR and LF, shrinks to {0, 2}. A lone CR, U+2029 and U+FDD0 are one
    // unit for one newline, so offsets stay. U+2028 stays as it is and does not end the block, so
    // its span is laid out in one piece.
    struct Case {
        const char* name;
        QString text;
        BoldRanges ranges;
        QString edited;  // the field's text, and the side's once edited
        BoldRanges bold;  // on `edited`
        BoldRanges laidOut;  // what the field shows bold: line breaks carry no format
    };
    const Case cases[] = {
        {"CR LF", QStringLiteral("ab\r\ncd"), {{4, 6}}, QStringLiteral("ab\ncd"), {{3, 5}}, {{3, 5}}},
        {"CR LF twice, bold across both", QStringLiteral("a\r\nb\r\nc"), {{0, 7}}, QStringLiteral("a\nb\nc"),
         {{0, 5}}, {{0, 1}, {2, 3}, {4, 5}}},
        {"blank CR LF lines before the span", QStringLiteral("x\r\n\r\nyz"), {{5, 7}}, QStringLiteral("x\n\nyz"),
         {{3, 5}}, {{3, 5}}},
        {"bold on the pair", QStringLiteral("a\r\nb"), {{1, 3}}, QStringLiteral("a\nb"), {{1, 2}}, {}},
        {"bold only on the CR of a pair", QStringLiteral("a\r\nbc"), {{1, 2}, {4, 5}}, QStringLiteral("a\nbc"),
         {{3, 4}}, {{3, 4}}},
        {"spans on both sides of a pair", QStringLiteral("ab\r\ncd"), {{0, 3}, {4, 6}}, QStringLiteral("ab\ncd"),
         {{0, 2}, {3, 5}}, {{0, 2}, {3, 5}}},
        {"lone CR", QStringLiteral("ab\rcd"), {{3, 5}}, QStringLiteral("ab\ncd"), {{3, 5}}, {{3, 5}}},
        {"paragraph separator", QStringLiteral("ab\u2029cd"), {{3, 5}}, QStringLiteral("ab\ncd"), {{3, 5}}, {{3, 5}}},
        {"line separator stays", QStringLiteral("ab\u2028cd"), {{2, 5}}, QStringLiteral("ab\u2028cd"), {{2, 5}},
         {{2, 5}}},
        {"the document's frame mark", QStringLiteral("ab\uFDD0cd"), {{3, 5}}, QStringLiteral("ab\ncd"), {{3, 5}},
         {{3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text, c.ranges);
        // characterCount() includes the document's closing block separator, hence the minus one.
        EXPECT_EQ(field->editor()->document()->characterCount() - 1, c.edited.size());
        EXPECT_EQ(shownBold(), c.laidOut);
        // Moving the cursor is not an edit. Merely showing a text must not rewrite its stored line
        // breaks.
        placeCursor(int(c.edited.size()));
        EXPECT_EQ(side.text, c.text) << "unedited, the side keeps its stored text";
        EXPECT_EQ(side.boldRanges, c.ranges);

        type(QStringLiteral("x"));
        // The first edit replaces the stored text as a whole, with the field's line breaks, and
        // the spans have to change to the new offsets at the same time.
        EXPECT_EQ(side.text, c.edited + QStringLiteral("x"));
        EXPECT_EQ(side.boldRanges, c.bold) << "typed right after the last span: plain";
        EXPECT_NO_THROW(validateBoldRanges(side.text, side.boldRanges));
        EXPECT_EQ(shownBold(), c.laidOut);
        // Typed at the last span's last letter: the span grows by one.
        const BoldRange last = c.bold.last();
        // For a span of one unit this is also its first offset, where typing joins the span too,
        // so the expected growth is the same in each case.
        placeCursor(last.end - 1);
        type(QStringLiteral("y"));
        BoldRanges grown = c.bold;
        grown.last().end += 1;
        EXPECT_EQ(side.boldRanges, grown);
        EXPECT_EQ(side.text.mid(last.end - 1, 1), QStringLiteral("y"));
        EXPECT_NO_THROW(validateBoldRanges(side.text, side.boldRanges));
    }
}

// The selection is given in the field's offsets, 3 to 5, while the stored span is {4, 6}. The
// toggle counts as an edit, so `side` takes over the newline form even though no letter was typed.
TEST_F(BoldSideFieldTest, ABoldToggleOnAStoredCrLfTextWorksOnTheLettersShown) {
    make(QStringLiteral("ab\r\ncd"), {{4, 6}});
    placeCursor(5, 3);  // "cd", bold
    QTest::mouseClick(field->boldButton(), Qt::LeftButton);
    EXPECT_EQ(side.text, QStringLiteral("ab\ncd"));
    EXPECT_TRUE(side.boldRanges.isEmpty());
    EXPECT_TRUE(shownBold().isEmpty());
    placeCursor(2, 0);
    QTest::mouseClick(field->boldButton(), Qt::LeftButton);
    EXPECT_EQ(side.boldRanges, (BoldRanges{{0, 2}}));
    EXPECT_EQ(changes, 2);
}

// The limit counts UTF-16 units. With 19998 present there is room for two, so of the pasted "xyz😀"
// only "xy" goes in, at the cursor. The paste is cut, not the end of the text that was already
// there.
TEST_F(BoldSideFieldTest, InputBeyondTwentyThousandUnitsIsCutOff) {
    make(QString(19'998, QLatin1Char('a')), {});
    auto* mime = new QMimeData();
    mime->setText(QStringLiteral("xyz😀"));
    QApplication::clipboard()->setMimeData(mime);
    placeCursor(3);
    field->editor()->paste();
    EXPECT_EQ(side.text.size(), 20'000);
    EXPECT_EQ(side.text.mid(0, 6), QStringLiteral("aaaxya"));
    // The controller must hold the shortened text too; otherwise the next edit would be compared
    // with a text the side never had.
    EXPECT_EQ(field->controller()->text(), side.text);
    // A surrogate pair is never split at the limit.
    make(QString(19'999, QLatin1Char('a')), {});
    mime = new QMimeData();
    mime->setText(QStringLiteral("😀"));
    QApplication::clipboard()->setMimeData(mime);
    placeCursor(0);
    field->editor()->paste();
    // One unit is free but the emoji takes two, so nothing is inserted and the text stays one
    // short of the limit.
    EXPECT_EQ(side.text, QString(19'999, QLatin1Char('a')));
}

// The field shows whole lines in the side's font size: three at least, as many as the text takes
// (its own line breaks and the lines it wraps into) up to ten, past which the text scrolls inside it.
TEST_F(BoldSideFieldTest, FieldShowsWholeLinesGrowingWithItsText) {
    struct Case {
        const char* name;
        QString text;
        int lines;  // shown; 0: more than three, as wrapped
        bool scrolls;
    };
    const QString paragraph = QStringLiteral("Mitohondrij je organel u kojem stanica dobiva energiju. ").repeated(2);
    const Case cases[] = {
        {"one line", QStringLiteral("a"), 3, false},
        {"three lines", QStringLiteral("a\nb\nc"), 3, false},
        {"five lines", QStringLiteral("a\nb\nc\nd\ne"), 5, false},
        {"wrapped paragraph", paragraph, 0, false},
        {"fifteen lines", QStringLiteral("red\n").repeated(14) + QStringLiteral("red"), 10, true},
    };
    // Set once for the rounds below, since make() leaves the font size alone.
    side.fontSize = 40.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text, {});
        // Heights mean something only after the layout has run, so wait for the viewport to get
        // one.
        ASSERT_TRUE(pumpUntil([&] { return field->editor()->viewport()->height() > 0; }));
        pumpEvents();
        QPlainTextEdit* editor = field->editor();
        EXPECT_EQ(editor->font().pixelSize(), 40);
        const double line = editor->document()->firstBlock().layout()->lineAt(0).height();
        // The document's margin lies above and below the text and is taken off, so that the rest
        // can be counted in lines.
        const int text = editor->viewport()->height() - 2 * int(std::ceil(editor->document()->documentMargin()));
        const int shown = int(text / line);
        // What remains after the whole lines is rounding, under two pixels; more would show as the
        // top of a cut line.
        EXPECT_LT(text - shown * line, 2.0) << text << " for lines of " << line;  // no part of a line
        if (c.lines > 0) EXPECT_EQ(shown, c.lines);
        else EXPECT_GT(shown, 3);
        EXPECT_EQ(editor->verticalScrollBar()->isVisible(), c.scrolls);
        if (!c.scrolls) {
            QTextCursor end(editor->document());
            end.movePosition(QTextCursor::End);
            // Where nothing scrolls, the end of the text must lie inside the viewport, so a field
            // one line too low fails here.
            EXPECT_LE(editor->cursorRect(end).bottom(), editor->viewport()->height());
        }
    }
    // Another line typed grows the field by one line.
    make(QStringLiteral("a\nb\nc"), {});
    pumpEvents();
    const int before = field->editor()->height();
    QTest::keyClick(field->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(side.text, QStringLiteral("a\nb\nc\n"));
    // The height follows only once events are handled, so it is waited for, not read right after
    // the key.
    ASSERT_TRUE(pumpUntil([&] { return field->editor()->height() > before; }));
    EXPECT_NEAR(field->editor()->height() - before, field->editor()->document()->firstBlock().layout()->lineAt(0).height(), 1.0);
}

// A controller given up by one field and taken on by the next brings its text, its spans and its
// undo history; only the new field hears of its changes, and the old one, deleted, is never called.
TEST_F(BoldSideFieldTest, AControllerGivenUpGoesOnInTheNextFieldWithItsUndoHistory) {
    make(QStringLiteral("abc"), {{1, 2}});
    placeCursor(3);
    type(QStringLiteral("de"));
    // Moving the cursor between the two inputs keeps them apart in the undo history: "X" is one
    // step and "de" another.
    placeCursor(0);
    type(QStringLiteral("X"));
    ASSERT_EQ(side.boldRanges, (BoldRanges{{2, 3}}));
    // Ownership passes to the caller. From here the field has neither editor nor controller, and
    // it can be deleted without taking the document along.
    std::unique_ptr<BoldEditingController> kept = field->takeController();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(field->editor(), nullptr);
    EXPECT_EQ(field->controller(), nullptr);
    field->setFieldEnabled(true);  // an emptied field takes what its editor used to, and does nothing
    field->setTextSize(30);
    // Undone while no field has it: nobody is told.
    const int before = changes;
    kept->document()->undo();
    EXPECT_EQ(kept->text(), QStringLiteral("abcde"));
    EXPECT_EQ(changes, before);
    // Redoing puts the "X" back, so the next field starts with both undo steps still available.
    kept->document()->redo();
    // The old field goes before the next is built. A call into it after this would reach a deleted
    // object.
    delete previous;

    int heard = 0;
    QString heardText;
    field = new BoldSideField(
        std::move(kept), side, QStringLiteral("Pitanje"), true,
        [&](const QString& text, const BoldRanges&) {
            ++heard;
            heardText = text;
        },
        win.get());
    previous = field;
    column->insertWidget(0, field);
    pumpEvents();
    field->editor()->setFocus();
    EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("Xabcde"));
    EXPECT_EQ(shownBold(), (BoldRanges{{2, 3}}));
    // The first undo takes back "X", which also moves the span from {2, 3} to {1, 2}. The second
    // takes back "de" and leaves "abc", so the new callback hears exactly two changes.
    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("abcde"));
    EXPECT_EQ(shownBold(), (BoldRanges{{1, 2}}));
    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(heardText, QStringLiteral("abc"));
    EXPECT_EQ(heard, 2);
    // The first field's callback wrote to `changes`; the count standing still shows that it was
    // not called again.
    EXPECT_EQ(changes, before);
    // Typing goes on at the new field's cursor and lays out as any field does.
    placeCursor(3);
    type(QStringLiteral("f"));
    EXPECT_EQ(heardText, QStringLiteral("abcf"));
    EXPECT_EQ(shownBold(), (BoldRanges{{1, 2}}));
}

// A field narrower than the one that gave the controller up lays the text out at its own width:
// the document's layout takes the new field as its view.
TEST_F(BoldSideFieldTest, AControllerTakenOnByANarrowerFieldWrapsItsTextThere) {
    make(QStringLiteral("Mitohondrij je organel u kojem stanica dobiva energiju. ").repeated(3), {});
    pumpEvents();
    const int wideWidth = field->editor()->viewport()->width();
    std::unique_ptr<BoldEditingController> kept = field->takeController();
    delete previous;
    // The callback is empty: only the layout matters here, and no edit is made.
    field = new BoldSideField(std::move(kept), side, QStringLiteral("Pitanje"), true, {}, win.get());
    previous = field;
    field->setFixedWidth(wideWidth / 2);
    column->insertWidget(0, field);
    // Waits until the narrower width has reached the viewport. Before that the lines could still
    // be those of the wide field.
    ASSERT_TRUE(pumpUntil([&] { return field->editor()->viewport()->width() < wideWidth * 2 / 3; }));
    pumpEvents();
    QPlainTextEdit* editor = field->editor();
    const QTextLayout* layout = editor->document()->firstBlock().layout();
    // More than one line proves that the text wrapped; a single line would make the loop below
    // check too little.
    ASSERT_GT(layout->lineCount(), 1);
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), editor->viewport()->width()) << "line " << i;
}

}  // namespace
