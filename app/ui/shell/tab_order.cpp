#include "ui/shell/tab_order.h"

#include <QWidget>

namespace tab_order {

namespace {

bool isStop(const QWidget* widget) { return widget->focusPolicy() & Qt::TabFocus; }

}  // namespace

QList<QWidget*> stopsIn(const QWidget* area) {
    QList<QWidget*> stops;
    const QWidget* start = area->window();
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
        if (isStop(w) && area->isAncestorOf(w)) stops.append(w);
    return stops;
}

// The widget tree keeps the order in which a page was laid out, while the focus chain puts every
// widget made later at its end.
QWidget* stopBefore(QWidget* widget) {
    for (QWidget* child = widget; QWidget* parent = child->parentWidget(); child = parent) {
        if (child->isWindow()) break;
        QList<QWidget*> before;
        for (QObject* sibling : parent->children()) {
            if (sibling == child) break;
            if (sibling->isWidgetType() && !static_cast<QWidget*>(sibling)->isWindow())
                before.append(static_cast<QWidget*>(sibling));
        }
        if (before.isEmpty()) continue;
        // The last of their Tab stops in the focus chain.
        QWidget* last = nullptr;
        const QWidget* start = parent->window();
        for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
            if (!isStop(w)) continue;
            for (QWidget* b : std::as_const(before))
                if (b == w || b->isAncestorOf(w)) last = w;
        }
        if (last) return last;
    }
    return nullptr;
}

QWidget* placeAfter(QWidget* previous, const QWidget* area) {
    for (QWidget* stop : stopsIn(area)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    return previous;
}

}  // namespace tab_order
