// The home screen by keyboard, with keys delivered as the window system delivers them: Tab takes the
// deck cards in the order they are read, before "Brze radnje", and Enter presses a quick action.

#include "ui/home/home_test_support.h"

#include "support/window_system_input.h"
#include "ui/home/dashboard_pieces.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_viewport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace {

class HomeKeysTest : public HomeScreenTest<> {
protected:
    void storeDecks(int count) {
        for (int i = 0; i < count; ++i) {
            SkribDocument d = samples::deck(2);
            d.id = QStringLiteral("deck-%1").arg(i);
            d.title = QStringLiteral("Skup %1").arg(i);
            store->save(d).waitForFinished();
        }
    }
    // The Tab stops from `from` on, up to and including the first one named `until`.
    QList<QWidget*> tabStops(QWidget* from, const QString& until) {
        from->setFocus(Qt::OtherFocusReason);
        pumpEvents();
        QList<QWidget*> stops;
        for (int i = 0; i < 80; ++i) {
            window_input::key(win.get(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || stops.contains(focus)) break;
            stops << focus;
            if (focus->objectName() == until) break;
        }
        return stops;
    }
    // The card of the home deck browser that holds `widget`, or -1.
    static int cardOf(DeckViewport* viewport, const QWidget* widget) {
        for (int index : viewport->builtCards())
            if (viewport->card(index)->isAncestorOf(widget)) return index;
        return -1;
    }
};

TEST_F(HomeKeysTest, TabTakesTheDeckCardsInReadingOrderBeforeTheQuickActions) {
    storeDecks(5);
    showHome(1280, 900);
    if (HasFatalFailure()) return;
    QWidget* dashboard = home->findChild<QWidget*>("destination-0");
    ASSERT_NE(dashboard, nullptr);
    auto* viewport = dashboard->findChild<DeckViewport*>("home-deck-scroll");
    ASSERT_NE(viewport, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return viewport->builtCards().size() >= 2; }));
    auto* showAll = dashboard->findChild<QPushButton*>("home-show-all");
    ASSERT_NE(showAll, nullptr);

    const QList<QWidget*> stops = tabStops(showAll, "quick-create");
    ASSERT_FALSE(stops.isEmpty());
    ASSERT_EQ(stops.last()->objectName(), "quick-create") << "Tab never reached the quick actions";
    // Every shown card's buttons come before the quick actions, card after card in the grid's order.
    QList<int> cardsInTabOrder;
    int deckStops = 0;
    for (QWidget* stop : stops) {
        const int card = cardOf(viewport, stop);
        if (card < 0) continue;
        ++deckStops;
        if (cardsInTabOrder.isEmpty() || cardsInTabOrder.last() != card) cardsInTabOrder << card;
    }
    QList<int> shownCards;
    for (int index : viewport->builtCards())
        if (viewport->card(index)->isVisible() && viewport->card(index)->geometry().intersects(viewport->rect()))
            shownCards << index;
    ASSERT_GE(shownCards.size(), 2);
    for (int index : shownCards) EXPECT_TRUE(cardsInTabOrder.contains(index)) << "card " << index << " after the quick actions";
    QList<int> sorted = cardsInTabOrder;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(cardsInTabOrder, sorted) << "cards out of the grid's order";
    EXPECT_EQ(cardsInTabOrder.size(), QSet<int>(cardsInTabOrder.begin(), cardsInTabOrder.end()).size())
        << "a card's buttons are split up";
    EXPECT_GE(deckStops, 2 * int(shownCards.size()));
}

TEST_F(HomeKeysTest, ACardScrolledIntoViewKeepsItsPlaceInTheTabOrder) {
    storeDecks(9);
    showHome(1280, 900);
    if (HasFatalFailure()) return;
    QWidget* dashboard = home->findChild<QWidget*>("destination-0");
    auto* viewport = dashboard->findChild<DeckViewport*>("home-deck-scroll");
    ASSERT_NE(viewport, nullptr);
    ASSERT_GT(viewport->maximumOffset(), 0) << "nine decks should scroll";
    viewport->setOffset(viewport->maximumOffset());
    pumpEvents();
    const QList<int> built = viewport->builtCards();
    ASSERT_GE(built.last(), 6);
    QWidget* lastCard = viewport->card(built.last());
    auto* showAll = dashboard->findChild<QPushButton*>("home-show-all");
    const QList<QWidget*> stops = tabStops(showAll, "quick-create");
    ASSERT_EQ(stops.last()->objectName(), "quick-create");
    qsizetype lastCardStop = -1;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (lastCard->isAncestorOf(stops[i])) lastCardStop = i;
    EXPECT_GE(lastCardStop, 0) << "the card scrolled in comes after the quick actions";
}

TEST_F(HomeKeysTest, EnterPressesTheFocusedQuickAction) {
    showHome(1280, 900);
    if (HasFatalFailure()) return;
    auto* find = home->findChild<QWidget*>("destination-0")->findChild<dashboard::TapCard*>("quick-find");
    ASSERT_NE(find, nullptr);
    auto* before = home->findChild<QWidget*>("destination-0")->findChild<dashboard::TapCard*>("destination-import");
    ASSERT_NE(before, nullptr);
    before->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    window_input::key(win.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), find);
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_NE(ModalOverlay::topmost(), nullptr) << "Enter did not press the card";
    EXPECT_EQ(ModalOverlay::topmost()->objectName(), "find-cards-dialog");
    // The notice closes with Enter on its only button.
    window_input::key(win.get(), Qt::Key_Return);
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
}

// A question that only adds to the library takes Enter as yes: a deck handed over, and again as a copy
// when the library has it. The delete question is the other kind, tried in the library's own tests.
TEST_F(HomeKeysTest, EnterAnswersYesToEachQuestionOfAnImport) {
    store->save(samples::deck(2)).waitForFinished();
    showHome(1280, 900);
    if (HasFatalFailure()) return;
    SkribDocument same = samples::deck(2);
    host.handOver(files.deck("a.skribbet", same.id, QStringLiteral("Anatomija")));
    for (const char* title : {"Uvesti skup?", "Skup već postoji"}) {
        ASSERT_TRUE(waitForQuestion(title)) << title;
        ConfirmDialog* question = openQuestion();
        EXPECT_EQ(QApplication::focusWidget(), question->actionButton()) << title;
        window_input::key(win.get(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return openQuestion() != question; })) << title;
    }
    ASSERT_TRUE(pumpUntil([&] { return home->library().documents().size() == 2; })) << "Enter did not import";
}

// ---- A long deck browser ----

class HomeLongBrowserTest : public HomeKeysTest {
protected:
    void SetUp() override {
        HomeKeysTest::SetUp();
        storeDecks(200);
        showHome(1280, 900);
        if (HasFatalFailure()) return;
        dashboard = home->findChild<QWidget*>("destination-0");
        ASSERT_NE(dashboard, nullptr);
        viewport = dashboard->findChild<DeckViewport*>("home-deck-scroll");
        ASSERT_NE(viewport, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return viewport->builtCards().size() >= 6; }));
        pumpEvents();
        page = home->tabScroll(0);
        ASSERT_NE(page, nullptr);
    }
    // The first Tab stop of a card (its main button).
    QWidget* firstStopOf(int index) const {
        QWidget* card = viewport->card(index);
        if (!card) return nullptr;
        for (QWidget* w = card->nextInFocusChain(); w != card; w = w->nextInFocusChain())
            if (card->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) return w;
        return nullptr;
    }
    // Whether the card holding `widget` lies wholly inside the browser's visible part.
    bool cardInView(const QWidget* widget) const {
        const int index = cardOf(viewport, widget);
        if (index < 0) return false;
        QWidget* card = viewport->card(index);
        return viewport->rect().contains(QRect(card->mapTo(viewport, QPoint(0, 0)), card->size()));
    }

    QWidget* dashboard = nullptr;
    DeckViewport* viewport = nullptr;
    QScrollArea* page = nullptr;
};

// Tab goes on from card to card, each brought into view as it gets the focus, down to the last deck.
TEST_F(HomeLongBrowserTest, TabWalksEveryDeckBringingEachIntoView) {
    QWidget* first = firstStopOf(0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    int lastCard = 0;
    for (int i = 0; i < 3000 && lastCard < 199; ++i) {
        window_input::key(win.get(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const int card = cardOf(viewport, focus);
        ASSERT_GE(card, lastCard) << "Tab left the browser after card " << lastCard << " for "
                                  << focus->objectName().toStdString();
        ASSERT_TRUE(cardInView(focus)) << "card " << card << " has the focus out of view";
        lastCard = card;
    }
    EXPECT_EQ(lastCard, 199);
    // Shift+Tab walks back the same way.
    for (int i = 0; i < 3000 && lastCard > 190; ++i) {
        window_input::key(win.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        const int card = cardOf(viewport, QApplication::focusWidget());
        ASSERT_GE(card, 0) << "Shift+Tab left the browser";
        ASSERT_TRUE(cardInView(QApplication::focusWidget()));
        lastCard = card;
    }
}

// A scroll by the wheel and then Tab: the card Tab reaches comes into view.
TEST_F(HomeLongBrowserTest, TabAfterAWheelScrollBringsTheCardItReachesIntoView) {
    window_input::wheel(viewport, -10);
    ASSERT_GT(viewport->offset(), 0);
    auto* showAll = dashboard->findChild<QPushButton*>("home-show-all");
    ASSERT_NE(showAll, nullptr);
    showAll->setFocus(Qt::TabFocusReason);
    // The browser's own controls (view and sort) come first, then the cards.
    QStringList before;
    for (int i = 0; i < 8 && cardOf(viewport, QApplication::focusWidget()) < 0; ++i) {
        window_input::key(win.get(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        before << QApplication::focusWidget()->objectName();
    }
    ASSERT_GE(cardOf(viewport, QApplication::focusWidget()), 0)
        << "Tab did not reach the cards: " << before.join(", ").toStdString();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) window_input::key(win.get(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_GE(cardOf(viewport, focus), 0) << "Tab stop " << i << " is outside the browser";
        EXPECT_TRUE(cardInView(focus)) << "Tab stop " << i << " is out of view";
    }
}

struct ScrollKeyCase {
    const char* name;
    Qt::Key key;
    int atLeast;  // pixels moved down by one press
};
void PrintTo(const ScrollKeyCase& c, std::ostream* os) { *os << c.name; }

class HomeBrowserScrollKeys : public HomeLongBrowserTest, public ::testing::WithParamInterface<ScrollKeyCase> {};

// With the focus on a card, the keys that scroll a list scroll the browser, not the page around it.
TEST_P(HomeBrowserScrollKeys, ScrollTheBrowserAndLeaveThePage) {
    QWidget* first = firstStopOf(0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    pumpEvents();
    const int pageBefore = page->verticalScrollBar()->value();
    window_input::key(win.get(), GetParam().key);
    EXPECT_GE(viewport->offset(), GetParam().atLeast);
    EXPECT_EQ(page->verticalScrollBar()->value(), pageBefore) << "the page moved";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, HomeBrowserScrollKeys,
                         ::testing::Values(ScrollKeyCase{"PageDown", Qt::Key_PageDown, 200},
                                           ScrollKeyCase{"Down", Qt::Key_Down, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wheel over the browser, with a card holding the focus, scrolls the browser far past that card;
// the focus stays where it was, and the page around the browser stays still.
TEST_F(HomeLongBrowserTest, TheWheelWithACardFocusedMovesOnlyTheBrowser) {
    QWidget* first = firstStopOf(0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    pumpEvents();
    const int pageBefore = page->verticalScrollBar()->value();
    window_input::wheel(viewport, -40);
    EXPECT_GT(viewport->offset(), 1000);
    EXPECT_EQ(page->verticalScrollBar()->value(), pageBefore) << "the page moved";
    EXPECT_EQ(QApplication::focusWidget(), first) << "the focus moved";
    // Back up to the start, and the card that kept the focus is there again.
    window_input::wheel(viewport, 40);
    EXPECT_EQ(viewport->offset(), 0);
    EXPECT_TRUE(cardInView(first));
}

}  // namespace
