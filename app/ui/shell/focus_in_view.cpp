/*
 * Scrolls the nearest enclosing scroll area until a control is in view. showSoon() waits for the
 * event loop and then hands over to show().
 */
#include "ui/shell/focus_in_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace focus_in_view {

void show(QWidget* widget) {
    QScrollArea* scroll = nullptr;
    // Starts at the parent, so a control that is itself a scroll area is not taken for its own
    // container.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget)) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // In the content's coordinates, which ensureVisible() works in.
    const QRect box(widget->mapTo(scroll->widget(), QPoint(0, 0)), widget->size());
    // The whole control: ensureWidgetVisible() shows no more of a text field than its cursor.
    scroll->ensureVisible(box.left(), box.center().y(), 0, box.height() / 2 + 24);
}

void showSoon(QWidget* widget) {
    QTimer::singleShot(0, widget, [control = QPointer<QWidget>(widget)] {
        if (control && control->hasFocus()) show(control);
    });
}

}  // namespace focus_in_view
