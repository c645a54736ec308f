#include "ui/library/deck_preview_rows.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

PreviewRows::PreviewRows(int count, Builder build, QScrollArea* scroll)
    : scroll_(scroll), build_(std::move(build)), count_(std::max(0, count)) {
    later_.setSingleShot(true);
    later_.setInterval(0);
    connect(&later_, &QTimer::timeout, this, [this] { run(true); });
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(this);
    resize(std::max(1, scroll_->viewport()->width()), contentHeight());
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PreviewRows::fill);
}

void PreviewRows::fill() { run(false); }

void PreviewRows::run(bool idle) {
    if (filling_) {
        // A change of the scroll position made while placing rows: looked at once this pass ends.
        again_ = true;
        return;
    }
    filling_ = true;
    idleWork_ = idle ? 1 : 0;
    QElapsedTimer clock;
    clock.start();
    int passes = 0;
    do {
        again_ = false;
        step(clock, idle);
    } while (again_ && ++passes < 8);
    filling_ = false;
}

void PreviewRows::step(const QElapsedTimer& clock, bool idle) {
    const QWidget* viewport = scroll_->viewport();
    const int viewWidth = viewport->width();
    const int viewHeight = viewport->height();
    if (viewWidth <= 0 || viewHeight <= 0) return;
    const int width = std::max(1, viewWidth - 2 * margin);
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int viewTop = bar->value();
    const int viewBottom = viewTop + viewHeight;
    // The row at the top of the view keeps its place on screen while rows above it change height.
    const int anchor = rows_.isEmpty() ? -1 : rowAt(viewTop);
    const int anchorOffset = anchor < 0 ? 0 : viewTop - tops_[anchor];
    const auto stale = [&](const Row& row) { return row.widget && (row.width != width || row.dirty); };
    const auto spent = [&] { return clock.elapsed() >= stepBudgetMs; };
    // Work for rows out of view waits for turns of the event loop of its own, one row's making,
    // measuring or showing a turn: a step of the wheel or of a key makes only what it shows, and
    // the row that comes next is ready by then.
    const auto later = [&] { return idleWork_ <= 0 || spent(); };

    bool changed = false;
    bool more = false;
    if (!rows_.isEmpty()) {
        // Rows in view that were destroyed, measured for another width or changed inside: at once.
        for (int i = anchor; i < rows_.size() && tops_[i] < viewBottom; ++i) {
            if (!rows_[i].widget) changed |= make(i, width, true);
            else if (stale(rows_[i])) changed |= measure(i, width);
        }
        // The same for the rows near the view, then for those kept further off, as far as the step
        // allows. Rows destroyed further off keep the height they had until they are made again.
        const int nearFirst = rowAt(viewTop - aheadPixels);
        const int nearLast = rowAt(viewBottom + aheadPixels);
        for (int i = nearFirst; i <= nearLast && !more; ++i) {
            if (rows_[i].widget && !stale(rows_[i])) continue;
            if (later()) {
                more = true;
                break;
            }
            --idleWork_;
            changed |= rows_[i].widget ? measure(i, width) : make(i, width, false);
        }
        for (int i = std::max(0, aliveFirst_); i <= aliveLast_ && i < rows_.size() && !more; ++i) {
            if (!stale(rows_[i])) continue;
            if (later()) {
                more = true;
                break;
            }
            --idleWork_;
            changed |= measure(i, width);
        }
    }
    if (changed) {
        int top = margin;
        for (int i = 0; i < rows_.size(); ++i) {
            tops_[i] = top;
            top += rows_[i].height;
        }
    }

    // New rows while the end of those reached comes within reach of the view, as far as the step
    // allows; the first step of an empty list makes at least one.
    while (rows_.size() < count_) {
        const int end = contentHeight() - margin;
        if (end > viewBottom + aheadPixels) break;
        const bool inView = end < viewBottom;
        if (!rows_.isEmpty() && (inView ? spent() : later())) {
            more = true;
            break;
        }
        if (!inView) --idleWork_;
        rows_.append(Row{});
        tops_.append(end);
        make(int(rows_.size()) - 1, width, inView);
    }

    if (changed)
        for (int i = 0; i < rows_.size(); ++i) {
            if (!rows_[i].widget) continue;
            const QRect place(margin, tops_[i], width, rows_[i].height);
            if (rows_[i].widget->geometry() != place) rows_[i].widget->setGeometry(place);
        }
    const QSize size(viewWidth, contentHeight());
    if (this->size() != size) resize(size);
    if (changed && anchor >= 0) {
        const int target = tops_[anchor] + anchorOffset;
        if (target != bar->value()) bar->setValue(target);
    }
    if (changed) again_ = true;  // rows that moved into view are looked at once more
    more |= showNear(viewTop, viewBottom, idle);
    if (more) schedule();
}

bool PreviewRows::make(int index, int width, bool show) {
    Row& row = rows_[index];
    const int before = row.height;
    QWidget* widget = build_(index, this);
    indexOf_.insert(widget, index);
    widget->installEventFilter(this);
    row.widget = widget;
    aliveFirst_ = std::min(aliveFirst_, index);
    aliveLast_ = std::max(aliveLast_, index);
    measure(index, width);
    widget->setGeometry(margin, tops_[index], width, row.height);
    if (show) widget->show();
    return row.height != before;
}

void PreviewRows::release(int index) {
    Row& row = rows_[index];
    QWidget* widget = row.widget;
    if (!widget) return;
    indexOf_.remove(widget);
    row.widget = nullptr;
    // Deleted on later turns of the event loop: the step that scrolled it away stays short.
    reaper_.release(widget);
}

bool PreviewRows::showNear(int viewTop, int viewBottom, bool idle) {
    if (rows_.isEmpty()) return false;
    // Only the rows near the view are shown: every repaint and scroll step of the window walks the
    // shown children. A row that holds the focus stays shown, and made, wherever it is.
    const int first = rowAt(viewTop - aheadPixels);
    const int last = rowAt(viewBottom + aheadPixels);
    const int keepFirst = rowAt(viewTop - keepPixels);
    const int keepLast = rowAt(viewBottom + keepPixels);
    const QWidget* focus = QApplication::focusWidget();
    const auto holdsFocus = [focus](const QWidget* widget) { return focus && widget->isAncestorOf(focus); };
    const auto away = [&](int i) {
        QWidget* widget = rows_[i].widget;
        if (!widget) return;
        if (i >= keepFirst && i <= keepLast) {
            if ((i < first || i > last) && !widget->isHidden() && !holdsFocus(widget)) widget->hide();
        } else if (holdsFocus(widget)) {
            focusRow_ = i;
        } else {
            release(i);
        }
    };
    if (focusRow_ >= 0) {
        const int kept = std::exchange(focusRow_, -1);
        away(kept);
    }
    for (int i = std::max(0, aliveFirst_); i <= aliveLast_ && i < rows_.size(); ++i) away(i);
    aliveFirst_ = keepFirst;
    aliveLast_ = keepLast;
    bool more = false;
    for (int i = first; i <= last; ++i) {
        QWidget* widget = rows_[i].widget;
        if (!widget || !widget->isHidden()) continue;
        const bool inView = tops_[i] < viewBottom && tops_[i] + rows_[i].height > viewTop;
        if (!inView) {
            // Showing a row lays out its texts at their width: one a turn, between events.
            if (!idle || idleWork_ <= 0) {
                more = true;
                continue;
            }
            --idleWork_;
        }
        // What changed inside a hidden row did not reach this list: it is measured again.
        rows_[i].dirty = true;
        widget->show();
        again_ = true;
    }
    return more;
}

bool PreviewRows::measure(int index, int width) {
    Row& row = rows_[index];
    QWidget* widget = row.widget;
    // Style sheets set borders, paddings and fonts when a widget is polished: measure after that.
    widget->ensurePolished();
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    height = std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
    // A new width moves the row as much as a new height does: it is placed again.
    const bool changed = height != row.height || width != row.width;
    row.height = height;
    row.width = width;
    row.dirty = false;
    return changed;
}

int PreviewRows::rowAt(int y) const {
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::clamp(int(after - tops_.begin()) - 1, 0, int(tops_.size()) - 1);
}

int PreviewRows::contentHeight() const {
    if (rows_.isEmpty()) return 2 * margin;
    return tops_.back() + rows_.back().height + margin;
}

void PreviewRows::schedule() {
    if (!later_.isActive()) later_.start();
}

bool PreviewRows::event(QEvent* event) {
    // A row asked for a new layout: its own height is measured again, no other row's.
    if (event->type() == QEvent::LayoutRequest) {
        schedule();
        return true;
    }
    return QWidget::event(event);
}

bool PreviewRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize) fill();
        return false;
    }
    if (event->type() == QEvent::LayoutRequest) {
        const auto found = indexOf_.constFind(watched);
        if (found != indexOf_.constEnd()) {
            rows_[*found].dirty = true;
            schedule();
        }
    }
    return false;
}
