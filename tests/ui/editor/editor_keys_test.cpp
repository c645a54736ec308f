// The editor by keyboard, with keys delivered as the window system delivers them: Tab reads the page
// from top to bottom, a new card and a control that comes back after a picture are in view with the
// focus, and Ctrl+S saves.

#include "editor_test_support.h"

#include "support/picture_builder.h"
#include "support/window_system_input.h"
#include "ui/cards/image_crop_dialog.h"

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class EditorKeysTest : public EditorTest {
protected:
    // Whether `widget` lies wholly inside the visible part of the page.
    bool inView(const QWidget* widget) const {
        QWidget* viewport = page->scrollArea()->viewport();
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return viewport->rect().contains(shown);
    }
    // The card whose panel holds `widget`, or -1.
    int cardOf(const QWidget* widget) const {
        LazyCardList* list = page->cardList();
        for (int i = 0; i < list->count(); ++i)
            if (CardPanel* p = list->builtPanel(i); p && p->isAncestorOf(widget)) return i;
        return -1;
    }
};

TEST_F(EditorKeysTest, TabTakesEveryCardBeforeTheButtonsBelowThem) {
    open(samples::deck(3));
    // Panels are made as they near the view; make all three, in reverse, so their order of making
    // is not the reading order.
    for (int i = 2; i >= 0; --i) ASSERT_NE(panel(i), nullptr);
    pumpEvents();
    line(EditorController::Field::title)->setFocus(Qt::TabFocusReason);
    QStringList order;  // "card N" once per card reached, then the buttons by name
    for (int i = 0; i < 200 && !order.contains("editor-save-cards"); ++i) {
        window_input::key(win.get(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "Tab lost the focus after " << order.join(", ").toStdString();
        const int card = cardOf(focus);
        const QString stop = card >= 0 ? QStringLiteral("card %1").arg(card + 1) : focus->objectName();
        if (card < 0 && stop.isEmpty()) continue;
        if (order.isEmpty() || order.last() != stop) order << stop;
    }
    const qsizetype add = order.indexOf("editor-add-card");
    ASSERT_GE(add, 0) << order.join(", ").toStdString();
    EXPECT_EQ(order.mid(add - 3, 5), (QStringList{"card 1", "card 2", "card 3", "editor-add-card", "editor-save-cards"}))
        << order.join(", ").toStdString();
}

TEST_F(EditorKeysTest, ANewCardTakesTheFocusInView) {
    open(samples::deck(3));
    auto* add = find<QPushButton>(page, "editor-add-card");
    ASSERT_NE(add, nullptr);
    add->setFocus(Qt::TabFocusReason);
    page->scrollArea()->ensureWidgetVisible(add);
    window_input::key(win.get(), Qt::Key_Space);
    ASSERT_EQ(controller().cardCount(), 4);
    QPlainTextEdit* question = editor(3, false);
    ASSERT_TRUE(pumpUntil([&] { return question->hasFocus(); })) << "the new card's question has no focus";
    EXPECT_TRUE(pumpUntil([&] { return inView(question); })) << "the new card's question is out of view";
    // Typing goes into the new card.
    window_input::key(win.get(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(controller().cards()[3]->question.text, QStringLiteral("a"));
}

// The picture is shown above the button that asked for it: the button, with the focus back on it
// after the crop dialog, is moved down and stays in view.
TEST_F(EditorKeysTest, TheFocusedButtonStaysInViewWhenAPictureComesAboveIt) {
    open(samples::deck(3));
    SideEditor* side = panel(0)->side(false);
    QPushButton* pick = side->pickImageButton();
    pick->setFocus(Qt::TabFocusReason);
    // The button at the foot of the view, as after a Tab that brought it in from below.
    QScrollArea* scroll = page->scrollArea();
    const int bottom = pick->mapTo(scroll->widget(), QPoint(0, pick->height())).y();
    scroll->verticalScrollBar()->setValue(bottom - scroll->viewport()->height() + 4);
    pumpEvents();
    ASSERT_TRUE(inView(pick));

    window_input::key(win.get(), Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
    const QString path = temp.filePath("slika.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pictures::encoded(pictures::gradient(300, 200), "PNG"));
    file.close();
    picker->answer(path);
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ImageCropDialog*>(ModalOverlay::topmost()); }));
    auto* crop = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
    ASSERT_TRUE(pumpUntil([&] { return crop->applyButton()->isEnabled(); }, 20000));
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !controller().isBusy() && side->picture() != nullptr; }, 20000));
    ASSERT_TRUE(pumpUntil([&] { return pick->hasFocus(); }));
    EXPECT_TRUE(pumpUntil([&] { return inView(pick); })) << "the focused button is out of view";
}

TEST_F(EditorKeysTest, CtrlSSaves) {
    SkribDocument deck = samples::deck(2);
    saveDeck(deck);
    open(deck);
    QLineEdit* title = line(EditorController::Field::title);
    type(title, QStringLiteral("x"));
    ASSERT_TRUE(controller().isDirty());
    window_input::key(win.get(), Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    ASSERT_TRUE(pumpUntil([&] { return closed; })) << "Ctrl+S did not save";
    EXPECT_EQ(decks().value(0).title, deck.title + QStringLiteral("x"));
}

}  // namespace
