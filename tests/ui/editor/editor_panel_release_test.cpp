// A long deck wheeled through with the wheel as the window system delivers it: panels far from the
// view give their widgets back and come back with what was typed in them, the cursor and the
// selection too; the panel that holds the focus and the one whose clip plays stay; and a save
// after wheeling through every card writes every edit.

#include "editor_test_support.h"

#include "support/window_system_input.h"
#include "ui/media/audio_control.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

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
};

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
