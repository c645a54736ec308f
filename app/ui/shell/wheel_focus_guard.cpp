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

bool isValueControl(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           (qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object));
}

// The value control that a wheel event over `widget` would change: the widget itself or the control
// it is part of (a spin box's text field), up to the page around it.
QWidget* valueControlAt(QWidget* widget) {
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QScrollBar*>(w)) return nullptr;  // a scroll bar always takes the wheel
        if (isValueControl(w)) return w;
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
    if (event->type() == QEvent::Polish && isValueControl(watched)) {
        // Qt gives the focus to a control with wheel focus (drop-down lists and spin boxes) on a turn
        // from the window system before any filter sees the turn, which would then count as meant for
        // it: such a control takes the focus from a click or Tab only.
        auto* control = static_cast<QWidget*>(watched);
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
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
