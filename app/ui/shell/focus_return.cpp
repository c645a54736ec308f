#include "ui/shell/focus_return.h"

#include "ui/shell/focus_visibility.h"

#include <QWidget>

#include <algorithm>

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

// The controls of `area` that could take the focus and carry that object name, in the order made.
QList<QWidget*> namedControls(QWidget* area, const QString& name) {
    QList<QWidget*> list;
    for (QWidget* w : area->findChildren<QWidget*>(name))
        if (canTake(w, area)) list << w;
    return list;
}

}  // namespace

void FocusReturn::remember(QWidget* area) {
    forget();
    QWidget* focused = area->window()->focusWidget();
    if (!focused || !area->isAncestorOf(focused)) return;
    widget_ = focused;
    names_ = namesBelow(area, focused);
    named_ = !focused->objectName().isEmpty();
    if (named_) index_ = std::max<qsizetype>(0, namedControls(area, focused->objectName()).indexOf(focused));
    marked_ = FocusVisibility::isMarked(focused);
    pending_ = true;
}

void FocusReturn::forget() {
    widget_ = nullptr;
    names_.clear();
    named_ = false;
    index_ = 0;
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
    // Its own counterpart is gone (the deck was deleted): the same control of the one that took its
    // place in the list, or of the one before when it was the last.
    if (!target && widget_.isNull() && !names_.isEmpty() && named_) {
        const QList<QWidget*> others = namedControls(area, names_.last());
        if (!others.isEmpty()) target = others.at(std::min(index_, others.size() - 1));
    }
    const bool marked = marked_;
    forget();
    if (!target) return false;
    FocusVisibility::giveFocus(target, marked);
    return true;
}
