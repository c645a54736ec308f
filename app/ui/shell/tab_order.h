#pragma once

#include <QList>

class QWidget;

// Controls made after a page was laid out (cards built as they scroll in) come last in the focus
// chain, after whatever follows them on the page; these put them back where they are read.
namespace tab_order {

// The Tab stops inside `area`, in the order of the focus chain.
QList<QWidget*> stopsIn(const QWidget* area);
// The last Tab stop that reads before `widget`: in the controls made before it beside it, else
// beside its parent, and so on up; null when there is none.
QWidget* stopBefore(QWidget* widget);
// Moves the Tab stops of `area` to follow `previous`, in their order; gives the last of them, or
// `previous` when the area has none.
QWidget* placeAfter(QWidget* previous, const QWidget* area);

}  // namespace tab_order
