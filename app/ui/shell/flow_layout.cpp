/*
 * Places items in lines that wrap at the width given. The line breaking lives in arrange():
 * heightForWidth() runs it only to measure and setGeometry() runs it to move the items, so both
 * break at the same places. Empty items, such as hidden widgets, take neither room nor spacing.
 */
#include "ui/shell/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt() gives null once the list is empty, which ends the loop.
// Deleting a widget's item leaves the widget itself alive.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setLineAlignment(Qt::Alignment alignment) {
    lineAlignment_ = alignment;
    invalidate();
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
    // Gives the widget the layout's parent widget; the item made below only wraps it.
    addChildWidget(widget);
    if (index < 0 || index > items_.size()) index = int(items_.size());
    items_.insert(index, new QWidgetItem(widget));
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

// Null when the index is out of range, as callers walking a QLayout expect at the end.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The zero height does no harm, since arrange() reads only the position and width.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else goes onto lines of its own.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Spacing comes before every shown item but the first: three items 50 wide with a spacing
        // of 8 give 166.
        width += hint.width() + (shown++ ? horizontalSpacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int available = std::max(0, area.width());
    int y = area.y();
    qsizetype next = 0;
    bool anyLine = false;
    while (next < items_.size()) {
        // Gather one line: as many shown items as fit at their preferred width, at least one.
        QList<QLayoutItem*> line;
        int lineWidth = 0, lineHeight = 0;
        for (; next < items_.size(); ++next) {
            QLayoutItem* item = items_[next];
            if (item->isEmpty()) continue;
            const int w = std::min(item->sizeHint().width(), available);
            const int needed = lineWidth + (line.isEmpty() ? 0 : horizontalSpacing_) + w;
            // With 200 available, a spacing of 8 and items 90 wide, two need 188 and a third would
            // need 286, so it breaks here. `next` stays on that third item, which opens the next
            // line. The first item is always taken, so the outer loop moves on.
            if (!line.isEmpty() && needed > available) break;
            lineWidth = needed;
            line << item;
        }
        // Only empty items were left, so they add no line and no spacing.
        if (line.isEmpty()) break;
        for (QLayoutItem* item : std::as_const(line)) {
            const int w = std::min(item->sizeHint().width(), available);
            // Measured at the width the item will really get, as a narrowed item may need more
            // height.
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            lineHeight = std::max(lineHeight, h);
        }
        if (anyLine) y += verticalSpacing_;
        anyLine = true;
        if (apply) {
            int x = lineAlignment_ & Qt::AlignRight ? area.x() + available - lineWidth : area.x();
            for (QLayoutItem* item : std::as_const(line)) {
                // As in a box layout: as tall as the line where they may be, at the line's top.
                const int w = std::min(item->sizeHint().width(), available);
                const int h = std::min(lineHeight, item->maximumSize().height());
                item->setGeometry(QRect(x, y, w, h));
                x += w + horizontalSpacing_;
            }
        }
        y += lineHeight;
    }
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}
