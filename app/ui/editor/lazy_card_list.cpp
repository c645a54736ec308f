#include "ui/editor/lazy_card_list.h"

#include "ui/editor/card_panel.h"
#include "data/ports/card_audio.h"
#include "ui/editor/editor_controller.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/tab_order.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

LazyCardList::LazyCardList(EditorController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("card-list"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A clip that ends lets its panel go, if it is far from the view by then.
    connect(&CardAudio::active(), &ObservableId::changed, this, [this] { scheduleBuild(); });
    syncCards();
}

void LazyCardList::setScrollArea(QScrollArea* scroll) {
    scroll_ = scroll;
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scheduleBuild(); });
}

void LazyCardList::syncCards() {
    const auto& cards = controller_.cards();
    QHash<const SkribCard*, int> heights;
    for (const Entry& e : entries_) heights.insert(e.card, e.height);
    QList<Entry> entries;
    entries.reserve(cards.size());
    QSet<const SkribCard*> present;
    for (const auto& card : cards) {
        present.insert(card.get());
        entries.append({card.get(), heights.value(card.get(), estimate(*card))});
    }
    // The panels of removed cards go; the others stay as they are.
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = panels_.erase(it);
        } else {
            ++it;
        }
    }
    // A removed card's record goes with it, its undo history too.
    std::erase_if(records_, [&](const auto& kept) { return !present.contains(kept.first); });
    entries_ = std::move(entries);
    indexOfCard_.clear();
    for (int i = 0; i < entries_.size(); ++i) indexOfCard_.insert(entries_[i].card, i);
    for (int i = 0; i < entries_.size(); ++i)
        if (CardPanel* p = panels_.value(entries_[i].card)) p->setPosition(i, int(entries_.size()));
    relayout();
    scheduleBuild();
}

void LazyCardList::setBusy(bool busy) {
    busy_ = busy;
    for (CardPanel* p : std::as_const(panels_)) p->setBusy(busy);
}

void LazyCardList::refreshSide(const SkribCard* card, bool answer) {
    if (CardPanel* p = panels_.value(card)) p->refreshSide(answer);
}

void LazyCardList::refreshAllSides() {
    for (CardPanel* p : std::as_const(panels_)) {
        p->refreshSide(false);
        p->refreshSide(true);
    }
}

CardPanel* LazyCardList::builtPanel(int index) const {
    if (index < 0 || index >= entries_.size()) return nullptr;
    return panels_.value(entries_[index].card);
}

CardPanel* LazyCardList::panel(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    if (CardPanel* p = builtPanel(index)) return p;
    CardPanel* p = build(index);
    relayout();
    return p;
}

QRect LazyCardList::cardRect(int index) const {
    if (index < 0 || index >= tops_.size()) return {};
    return QRect(0, tops_[index], width(), entries_[index].height);
}

CardPanel* LazyCardList::build(int index) {
    Entry& entry = entries_[index];
    CardPanel* p = nullptr;
    if (auto kept = records_.find(entry.card); kept != records_.end()) {
        p = new CardPanel(controller_, entry.card, this, &kept->second);
        records_.erase(kept);
    } else {
        p = new CardPanel(controller_, entry.card, this);
    }
    p->setPosition(index, int(entries_.size()));
    p->setBusy(busy_);
    panels_.insert(entry.card, p);
    entry.height = measure(p);
    // The first plain card sets the estimate of the cards not made yet, so the scroll range stays steady.
    const SkribCard& card = *entry.card;
    if (!estimateMeasured_ && width() > 100 && card.question.image.isNull() && card.answer.image.isNull() &&
        card.question.audio.isNull() && card.answer.audio.isNull()) {
        estimateMeasured_ = true;
        baseEstimate_ = entry.height;
        for (Entry& other : entries_)
            if (!panels_.contains(other.card)) other.height = estimate(*other.card);
    }
    p->show();
    // Made as it scrolls in, the panel would come last in the focus chain, after the buttons below
    // the list: Tab takes it after the card before it.
    QWidget* previous = nullptr;
    for (int i = index - 1; i >= 0 && !previous; --i)
        if (CardPanel* before = builtPanel(i); before && !tab_order::stopsIn(before).isEmpty())
            previous = tab_order::stopsIn(before).last();
    if (!previous) previous = tab_order::stopBefore(this);
    if (previous) tab_order::placeAfter(previous, p);
    return p;
}

int LazyCardList::estimate(const SkribCard& card) const {
    int h = baseEstimate_;
    for (const CardSide* side : {&card.question, &card.answer}) {
        if (!side->image.isNull()) h += 220;
        if (!side->audio.isNull()) h += 60;
    }
    return h;
}

int LazyCardList::measure(CardPanel* panel) const {
    const int w = std::max(1, width());
    if (panel->hasHeightForWidth()) return panel->heightForWidth(w);
    return panel->sizeHint().height();
}

void LazyCardList::relayout() {
    tops_.resize(entries_.size());
    int y = 0;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        tops_[i] = y;
        if (CardPanel* p = panels_.value(entries_[i].card)) {
            const QRect place(0, y, width(), entries_[i].height);
            if (p->geometry() != place) p->setGeometry(place);
        }
        y += entries_[i].height + (i + 1 < entries_.size() ? spacing : 0);
    }
    if (y != total_) {
        total_ = y;
        updateGeometry();
    }
}

void LazyCardList::scheduleBuild() {
    if (buildScheduled_) return;
    buildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        buildScheduled_ = false;
        buildVisible();
    });
}

int LazyCardList::unbuiltNear(int above, int below) const {
    QWidget* viewport = scroll_->viewport();
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int from = top - above, to = top + viewport->height() + below;
    const auto first = std::upper_bound(tops_.cbegin(), tops_.cend(), from);
    for (int index = std::max(0, int(first - tops_.cbegin()) - 1); index < entries_.size() && tops_[index] < to;
         ++index)
        if (tops_[index] + entries_[index].height >= from && !builtPanel(index)) return index;
    return -1;
}

void LazyCardList::buildVisible() {
    if (building_ || !scroll_ || !isVisible() || width() <= 0 || entries_.isEmpty()) return;
    building_ = true;
    // The panels in view at once, so no step shows a blank card; each one made moves those after it.
    for (int made = 0; made < 32; ++made) {
        const int index = unbuiltNear(0, 0);
        if (index < 0) break;
        build(index);
        relayout();
    }
    building_ = false;
    releaseFar();
    scheduleAhead();
}

void LazyCardList::releaseFar() {
    // A dialog's answer or the focus it gives back may belong to any panel: none goes meanwhile.
    if (!scroll_ || ModalOverlay::topmost()) return;
    QWidget* viewport = scroll_->viewport();
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int keep = std::max(keepPixels, 2 * viewport->height());
    const int from = top - keep, to = top + viewport->height() + keep;
    // The window's focus too: while another window is active the application has none.
    const QWidget* focused[] = {QApplication::focusWidget(), window()->focusWidget()};
    const auto holdsFocus = [&](const QWidget* panel) {
        return std::any_of(std::begin(focused), std::end(focused),
                           [panel](const QWidget* f) { return f && panel->isAncestorOf(f); });
    };
    QList<const SkribCard*> far;
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        const int index = indexOfCard_.value(it.key(), -1);
        const bool near = index >= 0 && tops_[index] < to && tops_[index] + entries_[index].height >= from;
        if (!near && !holdsFocus(it.value()) && !it.value()->playing()) far.append(it.key());
    }
    // Out of the list before any is hidden: hiding sends events, which must find the list whole.
    QList<CardPanel*> released;
    for (const SkribCard* card : far) released.append(panels_.take(card));
    for (CardPanel* p : released) {
        if (CardPanel::Record record = p->release(); !record.empty())
            records_.insert_or_assign(p->card(), std::move(record));
        reaper_.release(p);
    }
}

void LazyCardList::scheduleAhead() {
    if (aheadScheduled_) return;
    aheadScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        aheadScheduled_ = false;
        buildAhead();
    });
}

void LazyCardList::buildAhead() {
    // A screen below the view, one panel a turn: a wheel or page step then finds its panels made, and
    // no single step makes more than one of them. Panels above the view are made as they come into it.
    if (building_ || !scroll_ || !isVisible() || width() <= 0 || entries_.isEmpty()) return;
    const int index = unbuiltNear(0, scroll_->viewport()->height());
    if (index < 0) return;
    build(index);
    relayout();
    scheduleAhead();
}

bool LazyCardList::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A panel's content may have changed its height (a clip or a picture came or went); only
        // the panels made are measured, and nothing moves unless one of them changed.
        bool moved = false;
        for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
            const int index = indexOfCard_.value(it.key(), -1);
            if (index < 0) continue;
            const int h = measure(it.value());
            if (h != entries_[index].height) {
                entries_[index].height = h;
                moved = true;
            }
        }
        if (moved) {
            relayout();
            scheduleBuild();
        }
        return true;
    }
    return QWidget::event(event);
}

void LazyCardList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Entry& entry : entries_)
        if (CardPanel* p = panels_.value(entry.card)) entry.height = measure(p);
    relayout();
    scheduleBuild();
}

QSize LazyCardList::sizeHint() const { return QSize(200, total_); }
