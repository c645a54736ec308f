// The home screen by keyboard, with keys delivered as the window system delivers them: Tab takes the
// deck cards in the order they are read, before "Brze radnje", and Enter presses a quick action.

#include "ui/home/home_test_support.h"

#include "support/window_system_input.h"
#include "ui/home/dashboard_pieces.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_viewport.h"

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

}  // namespace
