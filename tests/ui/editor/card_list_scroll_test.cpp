// A scroll of the editor by whole screens makes only the card panels then in view within its own
// step; those of the next screen follow on later turns of the event loop, one a turn, so no step
// keeps the window from answering for the time of several panels.

#include "editor_test_support.h"

#include "ui/editor/lazy_card_list.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

TEST_F(EditorTest, AScrollByScreensMakesThePanelsInViewAtOnceAndTheNextScreenAfterwards) {
    open(samples::deck(400));
    LazyCardList* list = page->cardList();
    QWidget* viewport = page->scrollArea()->viewport();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    const int start = list->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y();
    bar->setValue(start);
    pumpEvents();
    for (int jump = 1; jump <= 5; ++jump) {
        SCOPED_TRACE(jump);
        // Three screens on each time: past whatever the last scroll had made ahead.
        bar->setValue(start + jump * 3 * viewport->height());
        const int top = list->mapFrom(viewport, QPoint(0, 0)).y();
        const int bottom = top + viewport->height();
        int inView = 0;
        for (int i = 0; i < list->count(); ++i) {
            const QRect card = list->cardRect(i);
            if (card.bottom() >= top && card.top() < bottom) {
                ++inView;
                EXPECT_NE(list->builtPanel(i), nullptr) << "card " << i << " is in view";
            } else if (card.top() >= bottom) {
                EXPECT_EQ(list->builtPanel(i), nullptr) << "card " << i << " lies below the view";
            }
        }
        EXPECT_GT(inView, 0);
        pumpEvents();
        for (int i = 0; i < list->count(); ++i) {
            const QRect card = list->cardRect(i);
            if (card.bottom() >= top && card.top() < bottom + viewport->height())
                EXPECT_NE(list->builtPanel(i), nullptr) << "card " << i << " is within a screen below the view";
        }
    }
}

}  // namespace
