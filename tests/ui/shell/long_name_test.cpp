// A name of one long word (a category named without spaces) never widens what shows it: the
// wrapped text breaks it where the line ends, and a button ends it in an ellipsis.

#include "support/ui_test_support.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/eliding_button.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>

#include <optional>

namespace {

// The word has no space, so wrapping can only succeed by breaking inside it.
const QString kLongWord(100, QLatin1Char('m'));
const QChar kEllipsis(0x2026);

struct WrapCase {
    const char* name;
    QString text;
    int maxLines;
    int width;
    // An exact count is given only where the case fixes it. Where the count depends on the font,
    // an empty value asks just for more than one line.
    std::optional<int> lines;  // none: more than one
    // Whether the text runs past maxLines, so that the last line must end in an ellipsis.
    bool cut;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class ElidedTextWrapTest : public UiTest, public ::testing::WithParamInterface<WrapCase> {};

// Sizes the widget to the case's width, with height to spare, and measures the lines it reports in
// its own font. The font is taken from the widget, not from the QFont passed in, so that measuring
// and wrapping agree.
TEST_P(ElidedTextWrapTest, KeepsEveryLineWithinItsWidthAndCutsOnlyTheLast) {
    const WrapCase c = GetParam();
    ElidedText text(c.text, QFont(), c.maxLines);
    text.resize(c.width, 400);
    const QStringList lines = text.shownLines();
    // Joined only for failure messages; the bar marks where each line ended.
    const std::string shown = lines.join(QLatin1Char('|')).toStdString();
    if (c.lines) {
        EXPECT_EQ(lines.size(), *c.lines) << shown;
    } else {
        EXPECT_GT(lines.size(), 1) << shown;
    }
    const QFontMetrics metrics(text.font());
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), c.width) << shown;
    EXPECT_EQ(lines.last().endsWith(kEllipsis), c.cut) << shown;
    if (!c.cut) {
        // Spaces are dropped on both sides because a line that ends at a space loses it, while
        // joining the pieces of a broken word adds one. The long word's pieces thus join to 100
        // letters again, and nothing may be missing or doubled.
        EXPECT_EQ(lines.join(QLatin1Char(' ')).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' ')));
    }
    // Whatever its text, it lets its parent be as narrow as the parent must.
    EXPECT_EQ(text.minimumSizeHint().width(), 0);
}

TEST_F(ElidedTextWrapTest, BreaksBetweenWordsWhereThereAreSpaces) {
    const QStringList words = QString("Biologija i srodne prirodne znanosti").split(' ');
    ElidedText text(words.join(' '), QFont(), 4);
    // The width is measured, not fixed, so that in whatever font the first line has room for
    // "Biologija i srod" but not for "srodne". The break must then fall back to the space before
    // that word.
    text.resize(QFontMetrics(text.font()).horizontalAdvance("Biologija i srod"), 400);
    ASSERT_GT(text.shownLines().size(), 1);
    // A piece such as "srod", or a word with an ellipsis attached, is not in the list and fails
    // here.
    for (const QString& line : text.shownLines())
        for (const QString& word : line.split(' ')) EXPECT_TRUE(words.contains(word)) << line.toStdString();
}

// The same word is used with room and without: 20 lines at 200 pixels hold it whole, two lines do
// not.
INSTANTIATE_TEST_SUITE_P(Texts, ElidedTextWrapTest,
                         ::testing::Values(WrapCase{"long_word_with_room", kLongWord, 20, 200, std::nullopt, false},
                                           WrapCase{"long_word_cut", kLongWord, 2, 200, 2, true},
                                           WrapCase{"words_that_fit", "Biologija i kemija", 2, 600, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row of the path line: the root and one step, in a box of a given width.
class ElidingButtonTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win = window(800, 200);
    // Declared after win because its initializer needs the window, which owns it.
    QWidget* row = new QWidget(win.get());
    ElidingButton* step = nullptr;

    // Fills the row, which has no layout at construction; each test calls it once. Width is set by
    // hand and the height follows from it, so a button that wraps to a second line still lies
    // inside the row.
    void show(const QString& name, int width) {
        auto* line = new FlowLayout(row, 2, 2);
        line->addWidget(Theme::textButton("Moja biblioteka", row));
        step = new ElidingButton(name, row);
        Theme::styleButton(step, "text");
        line->addWidget(step);
        row->setGeometry(0, 0, width, line->heightForWidth(width));
        win->show();
        pumpEvents();
    }
    // The tooltip as the pointer resting on the button asks for it.
    QString toolTip() {
        QHelpEvent ask(QEvent::ToolTip, step->rect().center(), step->mapToGlobal(step->rect().center()));
        // sendEvent returns once the button has handled the event, so a tooltip set on demand is
        // there to be read.
        QApplication::sendEvent(step, &ask);
        return step->toolTip();
    }
};

TEST_F(ElidingButtonTest, ALongNameEndsInAnEllipsisWithinTheRowAndIsItsTooltip) {
    show(kLongWord, 300);
    // Both edges are inclusive: in a row 300 wide the last allowed pixel is 299.
    EXPECT_LE(step->geometry().right(), row->rect().right());
    EXPECT_LE(row->minimumSizeHint().width(), 300);
    EXPECT_TRUE(step->shownText().endsWith(kEllipsis)) << step->shownText().toStdString();
    // More than the ellipsis alone: some letters of the name must remain.
    EXPECT_GT(step->shownText().size(), 3);
    // What the button needs beside its text. If the hint were 1024 for a text of 1000, that would
    // be 24, and a button 300 wide could show at most 276 pixels of text.
    const int chrome = step->sizeHint().width() - step->fontMetrics().horizontalAdvance(step->text());
    EXPECT_LE(step->fontMetrics().horizontalAdvance(step->shownText()) + chrome, step->width());
    EXPECT_EQ(toolTip(), kLongWord);
    // Only the drawn text is shortened; text() keeps the full name.
    EXPECT_EQ(step->text(), kLongWord);
}

TEST_F(ElidingButtonTest, ANameThatFitsIsShownWholeWithoutTooltip) {
    show("Biologija", 600);
    EXPECT_EQ(step->shownText(), "Biologija");
    EXPECT_TRUE(toolTip().isEmpty());
}

struct BreakCase {
    const char* name;
    QString text;
    bool breaks;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BreakableTextTest : public UiTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakableTextTest, AddsOnlyInvisibleBreaksAndOnlyToOverlongRuns) {
    const BreakCase c = GetParam();
    const QString shown = breakableText(c.text);
    // Taking the zero-width spaces out again must give back the original, so nothing else was
    // added, lost or moved.
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), c.text);
    EXPECT_EQ(shown != c.text, c.breaks);
    // No break splits a character: a surrogate pair or a letter and its accent.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        // Each break is judged by the character after it, so the loop stops one short of the end.
        // An emoji here takes two UTF-16 units and an accented letter is "e" plus U+0301; a break
        // between either pair would split what is seen as one character.
        if (shown[i] != QChar(0x200B)) continue;
        EXPECT_FALSE(shown[i + 1].isLowSurrogate()) << i;
        EXPECT_FALSE(shown[i + 1].isMark()) << i;
    }
    // Wrapped, it lets a narrow window have it.
    QLabel* label = plainLabel(c.text, nullptr, LabelLines::wrapped);
    EXPECT_LE(label->minimumSizeHint().width(), 240) << label->minimumSizeHint().width();
    delete label;
}

// The limit lies between the samples: a real word of 25 letters stays as it is, a run of 100 gets
// breaks. The emoji and accent runs are 120 UTF-16 units each.
INSTANTIATE_TEST_SUITE_P(
    Texts, BreakableTextTest,
    ::testing::Values(BreakCase{"sentence", "Skup „Stanično disanje” i njegov napredak bit će obrisani.", false},
                      BreakCase{"long_word_of_the_language", "prijestolonasljednikovica", false},
                      BreakCase{"name_without_spaces", "Kategorija „" + kLongWord + "” bit će obrisana.", true},
                      BreakCase{"emoji_run", QString::fromUtf8("😀").repeated(60), true},
                      BreakCase{"accents", (QString("e") + QChar(0x0301)).repeated(60), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
