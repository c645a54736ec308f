// A long deck wheeled through with the wheel as the window system delivers it: panels far from the
// view give their widgets back and come back with what was typed in them, the cursor, the
// selection and the undo history too; the panel that holds the focus and the one whose clip plays
// stay; and a save after wheeling through every card writes every edit.

#include "editor_test_support.h"

#include "support/window_system_input.h"
#include "ui/media/audio_control.h"

#include "ui/cards/bold_editing_controller.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextLayout>

namespace {

class EditorPanelReleaseTest : public EditorTest {
protected:
    QWidget* viewport() const { return page->scrollArea()->viewport(); }
    // Turns the wheel a notch at a time (down for negative `step`) until `done`; false when the
    // page stopped moving first.
    template <typename Done>
    bool wheelUntil(int step, Done done, int notches = 4000) {
        for (int i = 0; i < notches; ++i) {
            if (done()) return true;
            window_input::wheel(viewport(), step);
        }
        return done();
    }
    bool inView(const QWidget* widget) const {
        const QRect shown(widget->mapTo(viewport(), QPoint(0, 0)), widget->size());
        return viewport()->rect().contains(shown);
    }
    // A text field is shown as far as its cursor's line (QScrollArea::ensureWidgetVisible).
    bool partlyInView(const QWidget* widget) const {
        return viewport()->rect().intersects(QRect(widget->mapTo(viewport(), QPoint(0, 0)), widget->size()));
    }
    // Types `text` into whatever has the focus, key by key.
    void typeKeys(const QString& text) {
        for (QChar c : text) window_input::key(win.get(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    bool pastEnd() const { return page->cardList()->builtPanel(page->cardList()->count() - 1) != nullptr; }
    // Wheels down until the panel of card `index` is let go and its widgets deleted.
    bool wheelAwayFrom(int index) {
        QPointer<CardPanel> shown = page->cardList()->builtPanel(index);
        return wheelUntil(-3, [&] { return page->cardList()->builtPanel(index) == nullptr; }) &&
               pumpUntil([&] { return shown.isNull(); });
    }
    // Wheels up until the question field of card `index` is in view again.
    bool wheelBackTo(int index) {
        return wheelUntil(3, [&] {
            CardPanel* back = page->cardList()->builtPanel(index);
            return back && inView(back->side(false)->field()->editor());
        });
    }
};

// What a side's field shows: its text, the spans its controller holds, those the card holds and
// those laid out in bold.
struct Shown {
    QString text;
    BoldRanges spans;
    BoldRanges cardSpans;
    BoldRanges boldLaidOut;
};

bool operator==(const Shown& a, const Shown& b) {
    return a.text == b.text && a.spans == b.spans && a.cardSpans == b.cardSpans && a.boldLaidOut == b.boldLaidOut;
}

void PrintTo(const Shown& s, std::ostream* os) {
    const auto spans = [](const BoldRanges& ranges) {
        QString out;
        for (const BoldRange& r : ranges) out += QStringLiteral("[%1,%2)").arg(r.start).arg(r.end);
        return out.toStdString();
    };
    *os << '"' << s.text.toStdString() << "\" " << spans(s.spans) << " card " << spans(s.cardSpans) << " shown "
        << spans(s.boldLaidOut);
}

// Ctrl+Z and the redo key in a question typed in twice, once in a panel never let go and once in
// one let go far from the view and made again: both go the same way, the spans with the text.
class EditorPanelUndoTest : public EditorPanelReleaseTest, public testing::WithParamInterface<bool> {
protected:
    Shown shown(int card) const {
        BoldSideField* f = field(card, false);
        Shown s{f->editor()->toPlainText(), f->controller()->boldRanges(), controller().cards()[card]->question.boldRanges,
                {}};
        for (QTextBlock b = f->editor()->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange& r : b.layout()->formats())
                if (r.format.fontWeight() == QFont::Bold)
                    s.boldLaidOut.append({b.position() + r.start, b.position() + r.start + r.length});
        return s;
    }
};

TEST_P(EditorPanelUndoTest, UndoAndRedoGoOnAsInAPanelNeverLetGo) {
    const bool letGo = GetParam();
    SkribDocument d = samples::deck(30);
    d.cards[0].question.boldRanges = {{8, 9}};  // "Pitanje 1" with the 1 bold
    saveDeck(d);
    open(d);
    QPlainTextEdit* question = editor(0, false);
    question->setFocus(Qt::MouseFocusReason);
    question->moveCursor(QTextCursor::End);
    // The first edit, made bold; then the second, apart from it.
    typeKeys(QStringLiteral("ab"));
    window_input::key(win.get(), Qt::Key_Left, Qt::ShiftModifier);
    window_input::key(win.get(), Qt::Key_Left, Qt::ShiftModifier);
    window_input::key(win.get(), Qt::Key_B, Qt::ControlModifier);
    window_input::key(win.get(), Qt::Key_Home);
    typeKeys(QStringLiteral("X"));
    ASSERT_EQ(shown(0), (Shown{"XPitanje 1ab", {{9, 12}}, {{9, 12}}, {{9, 12}}}));
    QPointer<CardPanel> first = panel(0);
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);
    if (letGo) {
        ASSERT_TRUE(wheelAwayFrom(0));
        ASSERT_TRUE(wheelBackTo(0)) << "the first panel did not come back";
        ASSERT_TRUE(first.isNull());
    }
    editor(0, false)->setFocus(Qt::MouseFocusReason);

    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(0), (Shown{"Pitanje 1ab", {{8, 11}}, {{8, 11}}, {{8, 11}}})) << "the second edit stayed";
    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(0), (Shown{"Pitanje 1", {{8, 9}}, {{8, 9}}, {{8, 9}}})) << "the first edit stayed";
    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The letters come back, their bold does not: a span is no edit of the text.
    const Shown redone{"Pitanje 1ab", {{8, 9}}, {{8, 9}}, {{8, 9}}};
    EXPECT_EQ(shown(0), redone) << "the first edit was not redone";

    window_input::key(win.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return closed; })) << "the save did not close the page";
    const QList<SkribDocument> saved = decks();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].cards[0].question.text, redone.text);
    EXPECT_EQ(saved[0].cards[0].question.boldRanges, redone.spans);
}

INSTANTIATE_TEST_SUITE_P(Panels, EditorPanelUndoTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "LetGoAndMadeAgain" : "NeverLetGo";
                         });

// A field's kept history follows its card: to where the card moves, away when the card is removed
// or the page closes; an untouched field keeps nothing.
TEST_F(EditorPanelReleaseTest, AKeptUndoHistoryGoesWithItsCard) {
    open(samples::deck(30));
    const std::shared_ptr<const SkribCard> moved = controller().cards()[0];
    QPointer<QTextDocument> movedText = editor(0, false)->document();
    QPointer<QTextDocument> untouched = editor(0, true)->document();
    QPointer<QTextDocument> otherText = editor(1, false)->document();
    for (int card : {0, 1}) {
        QPlainTextEdit* question = editor(card, false);
        question->setFocus(Qt::MouseFocusReason);
        question->moveCursor(QTextCursor::End);
        typeKeys(QStringLiteral("ab"));
    }
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);
    QPointer<CardPanel> first = panel(0);
    ASSERT_TRUE(wheelAwayFrom(1));
    ASSERT_TRUE(pumpUntil([&] { return first.isNull(); }));
    EXPECT_FALSE(movedText.isNull()) << "the typed field's history was not kept";
    EXPECT_TRUE(untouched.isNull()) << "an untouched field kept its document";

    controller().moveCard(moved.get(), 1);
    ASSERT_TRUE(wheelBackTo(1));
    ASSERT_EQ(editor(1, false)->document(), movedText.data()) << "the moved card's history stayed behind";
    editor(1, false)->setFocus(Qt::MouseFocusReason);
    window_input::key(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(moved->question.text, QStringLiteral("Pitanje 1"));
    EXPECT_EQ(controller().cards()[0]->question.text, QStringLiteral("Pitanje 2ab"));

    // Let go again with only a redo left, then removed.
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(wheelAwayFrom(1));
    EXPECT_FALSE(movedText.isNull()) << "a history with a redo left was not kept";
    controller().removeCard(moved.get());
    ASSERT_TRUE(waitForQuestion(QStringLiteral("Obrisati karticu?")));
    answer(true);
    EXPECT_TRUE(pumpUntil([&] { return movedText.isNull(); })) << "the removed card's history stayed";
    EXPECT_FALSE(otherText.isNull());

    win.reset();
    pumpEvents();
    EXPECT_TRUE(otherText.isNull()) << "a history outlived the page";
}

TEST_F(EditorPanelReleaseTest, AFarPanelIsLetGoAndComesBackWithItsTextCursorAndSelection) {
    open(samples::deck(30));
    QPlainTextEdit* question = editor(0, false);
    question->setFocus(Qt::MouseFocusReason);
    question->moveCursor(QTextCursor::End);
    typeKeys(QStringLiteral("čxy"));
    // The last two letters selected, the anchor after them.
    window_input::key(win.get(), Qt::Key_Left, Qt::ShiftModifier);
    window_input::key(win.get(), Qt::Key_Left, Qt::ShiftModifier);
    const QString typed = QStringLiteral("Pitanje 1čxy");
    ASSERT_EQ(question->toPlainText(), typed);
    ASSERT_EQ(question->textCursor().selectedText(), QStringLiteral("xy"));
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);

    QPointer<CardPanel> first = panel(0);
    ASSERT_TRUE(wheelUntil(-3, [&] { return page->cardList()->builtPanel(0) == nullptr; }))
        << "the first panel is still there far below it";
    ASSERT_TRUE(pumpUntil([&] { return first.isNull(); })) << "its widgets are not deleted";
    EXPECT_LT(page->cardList()->builtCount(), 16);
    EXPECT_EQ(controller().cards()[0]->question.text, typed);

    ASSERT_TRUE(wheelUntil(3, [&] {
        CardPanel* back = page->cardList()->builtPanel(0);
        return back && inView(back->side(false)->field()->editor());
    })) << "the first panel did not come back";
    QPlainTextEdit* again = editor(0, false);
    EXPECT_NE(again, question);
    EXPECT_EQ(again->toPlainText(), typed);
    EXPECT_EQ(again->textCursor().selectedText(), QStringLiteral("xy"));
    EXPECT_EQ(again->textCursor().position(), typed.size() - 2);
    EXPECT_EQ(again->textCursor().anchor(), typed.size());
    // Typing goes on from there: the selection is replaced.
    again->setFocus(Qt::MouseFocusReason);
    typeKeys(QStringLiteral("z"));
    EXPECT_EQ(controller().cards()[0]->question.text, QStringLiteral("Pitanje 1čz"));
}

TEST_F(EditorPanelReleaseTest, TheFocusedPanelStaysWhereverThePageIsWheeled) {
    open(samples::deck(30));
    QPointer<CardPanel> first = panel(0);
    QPlainTextEdit* question = editor(0, false);
    question->setFocus(Qt::MouseFocusReason);
    question->moveCursor(QTextCursor::End);
    ASSERT_TRUE(wheelUntil(-3, [&] { return pastEnd(); }));
    pumpEvents();
    ASSERT_FALSE(first.isNull()) << "the panel with the focus was let go";
    EXPECT_EQ(page->cardList()->builtPanel(0), first.data());
    EXPECT_TRUE(question->hasFocus());
    typeKeys(QStringLiteral("q"));
    EXPECT_EQ(controller().cards()[0]->question.text, QStringLiteral("Pitanje 1q"));
    // Without the focus it goes at the next turn of the wheel.
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);
    window_input::wheel(viewport(), 1);
    EXPECT_TRUE(pumpUntil([&] { return first.isNull(); }));
}

TEST_F(EditorPanelReleaseTest, ThePanelOfAPlayingClipStaysUntilTheClipEnds) {
    SkribDocument d = samples::deck(30);
    d.cards[0].answer.audio = SharedBytes(FakeMediaHost::wav(2000));
    d.cards[0].answer.audioType = QStringLiteral("audio/wav");
    open(d);
    QPointer<CardPanel> first = panel(0);
    AudioControl* control = first->side(true)->audioControl();
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control->button(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return media.playingId == control->id(); }));
    line(EditorController::Field::title)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(wheelUntil(-3, [&] { return pastEnd(); }));
    pumpEvents();
    ASSERT_FALSE(first.isNull()) << "the panel was let go while its clip played";
    EXPECT_EQ(media.playingId, control->id()) << "the clip was stopped";
    media.completePlayback();
    EXPECT_TRUE(pumpUntil([&] { return first.isNull(); })) << "the panel stayed after its clip ended";
}

// Tab walks the cards in order and shows each; the panels it leaves behind go, and Shift+Tab
// still finds the card before.
TEST_F(EditorPanelReleaseTest, TabThroughTheCardsShowsEachAndLeavesTheFarOnesBehind) {
    open(samples::deck(30));
    QPointer<CardPanel> first = panel(0);
    editor(0, false)->setFocus(Qt::TabFocusReason);
    const auto cardOfFocus = [&] {
        for (int i = 0; i < page->cardList()->count(); ++i)
            if (CardPanel* p = page->cardList()->builtPanel(i); p && p->isAncestorOf(QApplication::focusWidget()))
                return i;
        return -1;
    };
    int reached = 0;
    for (int presses = 0; presses < 400 && reached < 12; ++presses) {
        window_input::key(win.get(), Qt::Key_Tab);
        const int card = cardOfFocus();
        ASSERT_GE(card, reached) << "Tab left the cards or went back, after card " << reached;
        reached = card;
        ASSERT_TRUE(pumpUntil([&] { return partlyInView(QApplication::focusWidget()); }))
            << "the focus in card " << card << " is out of view";
    }
    ASSERT_EQ(reached, 12);
    EXPECT_TRUE(pumpUntil([&] { return first.isNull(); })) << "the first panel stayed far behind the focus";
    // Back out of card 13's first control into card 12.
    while (cardOfFocus() == 12) window_input::key(win.get(), Qt::Key_Tab);
    ASSERT_EQ(cardOfFocus(), 13);
    window_input::key(win.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(cardOfFocus(), 12);
}

TEST_F(EditorPanelReleaseTest, SavingAfterWheelingThroughEveryCardSavesEveryEdit) {
    const SkribDocument d = samples::deck(24);
    saveDeck(d);
    open(d);
    QPointer<CardPanel> first = panel(0);
    for (int i = 0; i < d.cards.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(wheelUntil(-1, [&] {
            CardPanel* p = page->cardList()->builtPanel(i);
            return p && inView(p->side(false)->field()->editor());
        }));
        QPlainTextEdit* question = editor(i, false);
        question->setFocus(Qt::MouseFocusReason);
        question->moveCursor(QTextCursor::End);
        typeKeys(QString(QChar(u'a' + i)));
    }
    EXPECT_TRUE(first.isNull()) << "no panel was let go on the way";
    window_input::key(win.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return closed; })) << "the save did not close the page";
    const QList<SkribDocument> saved = decks();
    ASSERT_EQ(saved.size(), 1);
    ASSERT_EQ(saved[0].cards.size(), d.cards.size());
    for (int i = 0; i < d.cards.size(); ++i) {
        EXPECT_EQ(saved[0].cards[i].question.text, d.cards[i].question.text + QChar(u'a' + i)) << "card " << i;
        EXPECT_EQ(saved[0].cards[i].answer.text, d.cards[i].answer.text) << "card " << i;
    }
}

}  // namespace
