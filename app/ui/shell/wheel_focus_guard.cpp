#include "ui/shell/wheel_focus_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// The value control that a wheel event over `widget` would change: the widget itself or the control
// it is part of (a spin box's text field), up to the page around it.
QWidget* valueControlAt(QWidget* widget) {
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QScrollBar*>(w)) return nullptr;  // a scroll bar always takes the wheel
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w))
            return w;
        if (qobject_cast<QAbstractScrollArea*>(w)) return nullptr;
    }
    return nullptr;
}

QAbstractScrollArea* scrollingPageAround(QWidget* control) {
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    return nullptr;
}

bool holdsFocus(const QWidget* control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

}  // namespace

void WheelFocusGuard::install(QApplication& app) {
    if (app.findChild<WheelFocusGuard*>(QString(), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new WheelFocusGuard(&app));
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    QWidget* control = valueControlAt(static_cast<QWidget*>(watched));
    if (!control || holdsFocus(control)) return false;
    QAbstractScrollArea* page = scrollingPageAround(control);
    if (!page) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const bool sideways = std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y());
    QScrollBar* bar = sideways ? page->horizontalScrollBar() : page->verticalScrollBar();
    QCoreApplication::sendEvent(bar, wheel);
    return true;
}
