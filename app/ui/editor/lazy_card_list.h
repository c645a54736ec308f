#pragma once

#include "domain/skrib_document.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class CardPanel;
class EditorController;
class QScrollArea;

// The card panels in deck order, each made only when it first comes near the visible part of
// the page and kept from then on: a deck of 2000 cards opens with the few panels on screen, and
// every panel keeps its widgets while cards move around it. Panels not made yet stand in with an
// estimated height.
class LazyCardList : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 16;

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
    // The panel when it has been made, else null.
    CardPanel* builtPanel(int index) const;
    int builtCount() const { return int(panels_.size()); }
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
    // The first panel not made yet that lies in the visible part widened by these, or -1.
    int unbuiltNear(int above, int below) const;

    EditorController& controller_;
    QPointer<QScrollArea> scroll_;
    QList<Entry> entries_;
    QHash<const SkribCard*, CardPanel*> panels_;
    QHash<const SkribCard*, int> indexOfCard_;
    QList<int> tops_;
    int total_ = 0;
    int baseEstimate_ = 640;
    bool estimateMeasured_ = false;
    bool busy_ = false;
    bool building_ = false;
    bool buildScheduled_ = false;
    bool aheadScheduled_ = false;
};
