#include "ui/shell/focus_visibility.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QStyle>

#include <utility>

namespace {
const char* const kProperty = "focusVisible";
}

void FocusVisibility::install(QApplication& app) {
    if (app.findChild<FocusVisibility*>(QString(), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new FocusVisibility(&app));
}

bool FocusVisibility::shows(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->property(kProperty).toBool();
}

bool FocusVisibility::isMarked(const QWidget* widget) { return widget && widget->property(kProperty).toBool(); }

void FocusVisibility::giveFocus(QWidget* widget, bool marked) {
    widget->setFocus(Qt::OtherFocusReason);
    mark(widget, marked);
}

void FocusVisibility::mark(QWidget* widget, bool visible) {
    const QVariant now = widget->property(kProperty);
    if (now.isValid() && now.toBool() == visible) return;
    widget->setProperty(kProperty, visible);
    // Style sheet rules read properties only when the widget is polished again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

bool FocusVisibility::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // A key that triggers a shortcut (Escape asking "Odbaciti promjene?") reaches the focus only
        // as the override question, never as a press.
        keyboardLast_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        keyboardLast_ = false;
        // A click on the control that already has the focus hides its mark too.
        if (auto* focus = QApplication::focusWidget()) mark(focus, false);
        break;
    case QEvent::FocusIn: {
        if (!watched->isWidgetType()) break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A window coming back to the front gives the focus back where it was, mark and all.
        if (reason == Qt::ActiveWindowFocusReason && static_cast<QWidget*>(watched)->property(kProperty).isValid())
            break;
        const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason ||
                            (keyboardLast_ && reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason);
        mark(static_cast<QWidget*>(watched), byKeys);
        break;
    }
    case QEvent::Polish:
        // Exactly the plain scroll area: text fields and lists are scroll areas too, and keep their focus.
        if (watched->metaObject() == &QScrollArea::staticMetaObject)
            static_cast<QWidget*>(watched)->setFocusPolicy(Qt::NoFocus);
        break;
    default: break;
    }
    return false;
}

void FocusParking::park(QWidget* holder) {
    QWidget* focused = holder->window()->focusWidget();
    if (!focused || !holder->isAncestorOf(focused)) return;
    parked_ = focused;
    holder->setFocus(Qt::OtherFocusReason);
}

bool FocusParking::redirect(QWidget* widget) {
    if (!parked_) return false;
    parked_ = widget;
    return true;
}

void FocusParking::release(QWidget* holder) {
    const QPointer<QWidget> parked = std::exchange(parked_, nullptr);
    // Only while the focus still waits here: a control the user has gone to since keeps it.
    if (!parked || holder->window()->focusWidget() != holder) return;
    if (parked->isEnabled() && parked->isVisibleTo(holder->window())) parked->setFocus(Qt::OtherFocusReason);
}
