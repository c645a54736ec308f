#pragma once

#include "ui/library/deck_grid.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class DeckScrollPosition;
class QKeyEvent;
class QScrollBar;

// The deck browser's fixed-height window onto its cards. Only the rows in view, and one row either
// side, exist as widgets; the rest are built as they scroll in and dropped as they scroll out. The
// cards in view are made in the step that needs them, those of the rows either side on the next
// turn of the event loop (at the start, on the turn after the browser's first frame). The offset
// lives in a DeckScrollPosition, so a rebuilt viewport opens where the last one was.
class DeckViewport : public QWidget {
    Q_OBJECT
public:
    // Builds the card at an index of the sorted decks, `width` wide, as a child of `parent`.
    using CardFactory = std::function<QWidget*(int index, double width, QWidget* parent)>;

    DeckViewport(int decks, DeckViewMode mode, bool largeText, DeckScrollPosition& position, CardFactory factory,
                 QWidget* parent = nullptr);

    int offset() const;
    int maximumOffset() const;
    void setOffset(int offset);
    QScrollBar* scrollBar() const { return bar_; }
    bool scrollbarAlwaysShown() const;
    // The indexes of the cards that exist now, in order.
    QList<int> builtCards() const;
    QWidget* card(int index) const { return cards_.value(index); }

    // Its height follows from the width: set by the browser.
    void setViewportWidth(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The index of the card that holds `widget`, or -1.
    int cardHolding(const QWidget* widget) const;
    // Scrolls the least that shows the whole card.
    void showCard(int index);
    // Places the cards for the offset (and, once resized, for the width); the margin rows' missing
    // cards are made now only withMargin.
    void relayout(bool resized, bool withMargin = false);
    void updateBar();
    // Makes the margin rows' missing cards on the next turn of the event loop.
    void buildMarginSoon();
    // The browser has been painted: the margin rows held back for its first frame may come now.
    void notePainted();
    void orderTabStops();
    // Scrolls by a list's scroll key; false when it is no such key or the browser is at that end.
    bool scrollByKey(const QKeyEvent* event);

    int decks_;
    DeckViewMode mode_;
    bool largeText_;
    QPointer<DeckScrollPosition> position_;
    CardFactory factory_;
    QWidget* canvas_;
    QScrollBar* bar_;
    QHash<int, QWidget*> cards_;
    double builtWidth_ = -1;
    bool marginDue_ = false;
    bool painted_ = false;
};
