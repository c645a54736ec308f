#include "ui/shell/focus_return.h"

#include "ui/shell/focus_visibility.h"

#include <QWidget>

namespace {

QStringList namesBelow(const QWidget* area, const QWidget* widget) {
    QStringList names;
    for (const QWidget* w = widget; w && w != area; w = w->parentWidget())
        if (!w->objectName().isEmpty()) names.prepend(w->objectName());
    return names;
}

bool canTake(const QWidget* widget, const QWidget* area) {
    return widget && area->isAncestorOf(widget) && widget->isVisibleTo(area->window()) && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus);
}

}  // namespace

void FocusReturn::remember(QWidget* area) {
    forget();
    QWidget* focused = area->window()->focusWidget();
    if (!focused || !area->isAncestorOf(focused)) return;
    widget_ = focused;
    names_ = namesBelow(area, focused);
    marked_ = FocusVisibility::isMarked(focused);
    pending_ = true;
}

void FocusReturn::forget() {
    widget_ = nullptr;
    names_.clear();
    marked_ = false;
    pending_ = false;
}

bool FocusReturn::restore(QWidget* area) {
    if (!pending_) return false;
    QWidget* target = canTake(widget_, area) ? widget_.data() : nullptr;
    if (!target && !names_.isEmpty()) {
        for (QWidget* candidate : area->findChildren<QWidget*>(names_.last())) {
            if (candidate != widget_ && canTake(candidate, area) && namesBelow(area, candidate) == names_) {
                target = candidate;
                break;
            }
        }
    }
    const bool marked = marked_;
    forget();
    if (!target) return false;
    FocusVisibility::giveFocus(target, marked);
    return true;
}
