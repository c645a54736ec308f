#include "ui/library/deck_viewport.h"

#include "ui/library/deck_browser_state.h"
#include "ui/shell/pixel_snap.h"
#include "ui/shell/tab_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A card may be dropped from inside one of its own button's signals: it goes once that is over.
void drop(QWidget* card) {
    card->hide();
    card->deleteLater();
}

}  // namespace

DeckViewport::DeckViewport(int decks, DeckViewMode mode, bool largeText, DeckScrollPosition& position,
                           CardFactory factory, QWidget* parent)
    : QWidget(parent), decks_(std::max(0, decks)), mode_(mode), largeText_(largeText), position_(&position),
      factory_(std::move(factory)) {
    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("deck-canvas"));
    canvas_->installEventFilter(this);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("deck-scrollbar"));
    bar_->setSingleStep(40);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (position_) position_->remember(value);
        relayout(false);
    });
    connect(&position, &DeckScrollPosition::jumped, this, [this](int offset) { setOffset(offset); });
    // A card that gets the focus by Tab comes into view, as in any list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const int index = cardHolding(now);
        if (index >= 0 && (now->focusPolicy() & Qt::TabFocus)) showCard(index);
    });
}

int DeckViewport::cardHolding(const QWidget* widget) const {
    if (!widget || !canvas_->isAncestorOf(widget)) return -1;
    for (auto it = cards_.cbegin(); it != cards_.cend(); ++it)
        if (it.value() == widget || it.value()->isAncestorOf(widget)) return it.key();
    return -1;
}

void DeckViewport::showCard(int index) {
    const QRectF box = deck_grid::cardRect(index, mode_, width(), largeText_);
    const int top = int(std::floor(box.top()));
    const int bottom = int(std::ceil(box.bottom()));
    if (top < offset()) setOffset(top);
    else if (bottom > offset() + height()) setOffset(bottom - height());
}

int DeckViewport::offset() const { return bar_->value(); }

int DeckViewport::maximumOffset() const { return bar_->maximum(); }

void DeckViewport::setOffset(int offset) { bar_->setValue(std::clamp(offset, 0, bar_->maximum())); }

bool DeckViewport::scrollbarAlwaysShown() const {
    return deck_grid::scrollbarAlwaysShown(decks_, deck_grid::columns(mode_, width()));
}

QList<int> DeckViewport::builtCards() const {
    QList<int> indexes = cards_.keys();
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void DeckViewport::setViewportWidth(int width) {
    width = std::max(0, width);
    // Only the height is fixed: the width follows the page, so a window can get narrower again.
    setFixedHeight(int(std::lround(deck_grid::viewportHeight(mode_, decks_, width, largeText_))));
}

void DeckViewport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateBar();
    relayout(true);
}

void DeckViewport::updateBar() {
    const double content = deck_grid::contentHeight(mode_, decks_, width(), largeText_);
    const int maximum = std::max(0, int(std::ceil(content - height())));
    const int wanted = position_ ? position_->offset() : bar_->value();
    const QSignalBlocker quiet(bar_);
    bar_->setRange(0, maximum);
    bar_->setPageStep(std::max(1, height()));
    bar_->setValue(std::clamp(wanted, 0, maximum));
    // Before it has a size the viewport keeps the offset it was given, for when it has one.
    if (position_ && width() > 0 && height() > 0) position_->remember(bar_->value());
    // The thumb stays in view when there are more decks than two full rows; otherwise it shows
    // only when there is something to scroll, as usual.
    const bool always = scrollbarAlwaysShown();
    bar_->setVisible(always || maximum > 0);
    const int barWidth = int(deck_grid::scrollbarGutter);
    bar_->setGeometry(std::max(0, width() - barWidth), 0, barWidth, height());
    bar_->raise();
}

void DeckViewport::relayout(bool resized, bool withMargin) {
    const double w = width();
    canvas_->setGeometry(0, 0, std::max(0, width() - int(deck_grid::scrollbarGutter)), height());
    const int columns = deck_grid::columns(mode_, w);
    if (resized && std::abs(w - builtWidth_) > 0.5) {
        // Another width: the cards are only moved and resized below, as building them again (and
        // polishing their style) would make every step of a window's resize miss its frame. A
        // card whose look depends on its width is built again when that look changes.
        const double before = deck_grid::cardWidth(builtWidth_, deck_grid::columns(mode_, builtWidth_));
        if (!deck_grid::sameCardLook(mode_, before, deck_grid::cardWidth(w, columns))) {
            for (QWidget* card : std::as_const(cards_)) drop(card);
            cards_.clear();
        }
        builtWidth_ = w;
    }
    if (decks_ == 0) return;
    const double rowHeight = deck_grid::cardHeight(mode_, largeText_) + deck_grid::gap;
    const int top = bar_->value();
    const int viewFirstRow = std::max(0, int(std::floor(top / rowHeight)));
    const int viewLastRow = int(std::floor((top + height()) / rowHeight));
    // One row of margin either side of what is in view, kept while it lasts.
    const int first = std::max(0, viewFirstRow - 1) * columns;
    const int last = std::min(decks_ - 1, (viewLastRow + 2) * columns - 1);
    // The card with the focus stays, out of view, while the wheel or the keys scroll on: dropped, it
    // would hand the focus to the next control on the page, and the page would scroll to show that.
    const int focused = cardHolding(QApplication::focusWidget());
    for (auto it = cards_.begin(); it != cards_.end();) {
        if ((it.key() < first || it.key() > last) && it.key() != focused) {
            drop(it.value());
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    // The cards in view are made now; those of the margin rows on a later turn of the event loop
    // (a resize to more columns brings several into view, and that step stays short).
    const int viewFirst = viewFirstRow * columns;
    const int viewLast = std::min(decks_ - 1, (viewLastRow + 1) * columns - 1);
    bool built = false;
    bool marginMissing = false;
    if (focused >= 0 && (focused < first || focused > last)) {
        const QRectF box = deck_grid::cardRect(focused, mode_, w, largeText_);
        cards_.value(focused)->setGeometry(snapToPixels(box.translated(0, -top)));
    }
    for (int i = first; i <= last; ++i) {
        const QRectF box = deck_grid::cardRect(i, mode_, w, largeText_);
        QWidget* card = cards_.value(i);
        if (!card) {
            if (!withMargin && (i < viewFirst || i > viewLast)) {
                marginMissing = true;
                continue;
            }
            card = factory_ ? factory_(i, box.width(), canvas_) : nullptr;
            if (!card) continue;
            cards_.insert(i, card);
            for (QWidget* stop : tab_order::stopsIn(card)) stop->installEventFilter(this);
            built = true;
        }
        card->setGeometry(snapToPixels(box.translated(0, -top)));
        card->show();
    }
    if (built) orderTabStops();
    if (marginMissing && !marginDue_) {
        marginDue_ = true;
        // Before the browser's first frame the margin rows would only make that frame later,
        // and it does not show them: they are made once it is painted.
        if (painted_) buildMarginSoon();
    }
}

void DeckViewport::buildMarginSoon() {
    QTimer::singleShot(0, this, [this] {
        marginDue_ = false;
        relayout(false, true);
    });
}

void DeckViewport::notePainted() {
    if (painted_) return;
    painted_ = true;
    if (marginDue_) buildMarginSoon();
}

void DeckViewport::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    notePainted();
}

void DeckViewport::orderTabStops() {
    // Cards are made as they scroll in, so the focus chain has them at its end, after whatever
    // follows the browser on the page; Tab takes them here, in the order of the grid.
    QWidget* previous = tab_order::stopBefore(this);
    if (!previous) return;
    for (int index : builtCards()) previous = tab_order::placeAfter(previous, cards_.value(index));
}

bool DeckViewport::focusNextPrevChild(bool next) {
    // Only the cards near the view exist: Tab past the last one made goes on to the next deck, made
    // and scrolled in for it, and leaves the browser only after the last deck.
    QWidget* focus = QApplication::focusWidget();
    const int index = cardHolding(focus);
    const int target = index + (next ? 1 : -1);
    if (index >= 0 && target >= 0 && target < decks_) {
        const QList<QWidget*> stops = tab_order::stopsIn(cards_.value(index));
        if (!stops.isEmpty() && focus == (next ? stops.last() : stops.first())) {
            showCard(target);
            if (QWidget* card = cards_.value(target)) {
                const QList<QWidget*> into = tab_order::stopsIn(card);
                if (!into.isEmpty()) {
                    (next ? into.first() : into.last())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

bool DeckViewport::scrollByKey(const QKeyEvent* event) {
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
        case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
        case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
        default: break;
        }
    }
    if (action == QAbstractSlider::SliderNoAction) return false;
    const int before = bar_->value();
    bar_->triggerAction(action);
    return bar_->value() != before;
}

void DeckViewport::keyPressEvent(QKeyEvent* event) {
    // The keys that scroll a list scroll the browser while it can move; at its ends they go on to the page.
    if (scrollByKey(event)) event->accept();
    else event->ignore();
}

bool DeckViewport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Paint) notePainted();
    // A card's buttons take Up and Down to move the focus among themselves, before the key reaches
    // the browser: in the browser these keys scroll, as in any list.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && scrollByKey(key)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DeckViewport::wheelEvent(QWheelEvent* event) {
    if (bar_->maximum() <= 0) {
        // Nothing to scroll here: the page behind scrolls instead.
        event->ignore();
        return;
    }
    double delta = 0;
    if (!event->pixelDelta().isNull()) delta = -event->pixelDelta().y();
    else delta = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * bar_->singleStep() / 3.0;
    const int before = bar_->value();
    setOffset(before + int(std::lround(delta)));
    // At an end, the wheel goes on to the page.
    if (bar_->value() == before) event->ignore();
    else event->accept();
}
