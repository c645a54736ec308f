// The editor opens over several turns of the event loop, and its first frame must already show what
// lies in view: in a window tall enough to reach the cards, their heading and the panels in view.
// Only those are made by then, at their places: the others follow, one a turn.

#include "editor_test_support.h"

#include "ui/editor/lazy_card_list.h"

#include <QLabel>
#include <QList>
#include <QScrollArea>

#include <algorithm>

namespace {

// What the window showed when its first frame after the push was drawn.
class FirstFrame : public QObject {
public:
    EditorPage** page = nullptr;
    bool drawn = false;
    QString heading;
    int inView = 0;
    QList<int> missing;  // cards in view without their panel
    QList<int> early;    // panels made for cards below the view
    QList<int> cut;      // panels in view that show less of themselves than lies in view

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || drawn || !*page) return QObject::eventFilter(watched, event);
        drawn = true;
        EditorPage* p = *page;
        if (p->cardsHeading()) heading = p->cardsHeading()->text();
        LazyCardList* list = p->cardList();
        if (!list) return QObject::eventFilter(watched, event);
        QWidget* viewport = p->scrollArea()->viewport();
        const int top = list->mapFrom(viewport, QPoint(0, 0)).y();
        const int bottom = top + viewport->height();
        for (int i = 0; i < list->count(); ++i) {
            const QRect card = list->cardRect(i);
            if (card.bottom() >= top && card.top() < bottom) {
                ++inView;
                CardPanel* panel = list->builtPanel(i);
                if (!panel) missing.append(i);
                // A list still waiting for its full height cuts its panels away.
                else if (panel->visibleRegion().boundingRect().height() !=
                         std::min(card.bottom(), bottom - 1) - std::max(card.top(), top) + 1)
                    cut.append(i);
            } else if (card.top() >= bottom && list->builtPanel(i)) {
                early.append(i);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

struct FirstFrameCase {
    const char* name;
    int cards;
    int windowHeight;
    bool cardsInView;
};
void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << c.name; }

class EditorFirstFrameTest : public EditorTest, public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(EditorFirstFrameTest, ShowsTheCardsInViewInTheFirstFrame) {
    win = window(1280, GetParam().windowHeight);
    stack = pageStackIn(win.get());
    pumpEvents();
    FirstFrame frame;
    frame.page = &page;
    win->installEventFilter(&frame);
    page = new EditorPage(*store, samples::deck(GetParam().cards), std::nullopt,
                          DocumentTransfer(integration, [this] { return temp.path(); }, picker));
    stack->push(page);
    ASSERT_TRUE(pumpUntil([&] { return frame.drawn; }));
    win->removeEventFilter(&frame);
    EXPECT_EQ(frame.heading, QStringLiteral("%1 kartica").arg(GetParam().cards));
    EXPECT_EQ(frame.inView > 0, GetParam().cardsInView) << frame.inView << " cards in view";
    EXPECT_EQ(frame.missing, QList<int>());
    EXPECT_EQ(frame.early, QList<int>());
    EXPECT_EQ(frame.cut, QList<int>());
}

INSTANTIATE_TEST_SUITE_P(Decks, EditorFirstFrameTest,
                         ::testing::Values(FirstFrameCase{"tall_window_five_cards", 5, 2400, true},
                                           FirstFrameCase{"tall_window_six_hundred_cards", 600, 2400, true},
                                           FirstFrameCase{"cards_below_the_view", 600, 720, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
