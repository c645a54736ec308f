#pragma once

#include "domain/skrib_document.h"
#include "ui/editor/card_panel.h"
#include "ui/shell/widget_reaper.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

class EditorController;
class QScrollArea;

// The card panels in deck order, each made only when it comes near the visible part of the page:
// a deck of 2000 cards opens with the few panels on screen, and a panel keeps its widgets while
// cards move around it. A panel far from the view is let go (its widgets deleted on later turns)
// and made again when the view comes back to it: what the learner typed is the card's own, and the
// cursor, the selection and the scroll of its text fields come back from a small record, with the
// undo history of each field typed in (only those: an untouched field keeps nothing). A panel
// that holds the focus, one whose clip plays, and every panel while a dialog is open stay. Panels
// not made stand in with their last height, or an estimated one.
class LazyCardList : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 16;
    // Panels further than this from the visible part (or two of its heights, when more) are let go:
    // a few panels each way, so scrolling back and forth does not make the same panels again and
    // again, and Shift+Tab finds the panel above made.
    static constexpr int keepPixels = 4000;
    // Time of one turn spent deleting panels let go.
    static constexpr int releaseBudgetMs = 4;

    LazyCardList(EditorController& controller, QWidget* parent = nullptr);

    // The page's scroll area: its visible part decides which panels are made.
    void setScrollArea(QScrollArea* scroll);

    // Follows the controller's cards after an addition, a move or a removal.
    void syncCards();
    void setBusy(bool busy);
    void refreshSide(const SkribCard* card, bool answer);
    void refreshAllSides();

    int count() const { return int(entries_.size()); }
    // The panel of the card at `index`, made now if it was not yet.
    CardPanel* panel(int index);
    // The panel when it exists now, else null.
    CardPanel* builtPanel(int index) const;
    // Panels that exist now.
    int builtCount() const { return int(panels_.size()); }
    // Panels let go and not deleted yet.
    int releasingCount() const { return reaper_.pending(); }
    // Where the card's panel lies (or will lie) in the list.
    QRect cardRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Makes the panels that lie in the visible part now, and those a screen below it on later turns.
    void buildVisible();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        const SkribCard* card = nullptr;
        int height = 0;  // measured when the panel exists, else estimated
    };
    CardPanel* build(int index);
    int estimate(const SkribCard& card) const;
    int measure(CardPanel* panel) const;
    void relayout();
    void scheduleBuild();
    void scheduleAhead();
    void buildAhead();
    // Lets go of the panels far from the view that nothing holds.
    void releaseFar();
    // The first panel not made yet that lies in the visible part widened by these, or -1.
    int unbuiltNear(int above, int below) const;

    EditorController& controller_;
    QPointer<QScrollArea> scroll_;
    QList<Entry> entries_;
    QHash<const SkribCard*, CardPanel*> panels_;
    QHash<const SkribCard*, int> indexOfCard_;
    // What panels let go leave for the next one made for their card (a record holds the text
    // fields' controllers, which are not copied).
    std::unordered_map<const SkribCard*, CardPanel::Record> records_;
    WidgetReaper reaper_{releaseBudgetMs};
    QList<int> tops_;
    int total_ = 0;
    int baseEstimate_ = 640;
    bool estimateMeasured_ = false;
    bool busy_ = false;
    bool building_ = false;
    bool buildScheduled_ = false;
    bool aheadScheduled_ = false;
};
