/*
 * Makes Enter click a chosen button of a dialog through an event filter on the dialog itself. The
 * helper is a direct child of the dialog and is found again by set(), so a repeated call swaps the
 * button instead of adding a second filter.
 */
#include "ui/shell/dialog_default_button.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

DialogDefaultButton::DialogDefaultButton(QWidget* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

void DialogDefaultButton::set(QWidget* dialog, QAbstractButton* button) {
    if (!dialog) return;
    auto* helper = dialog->findChild<DialogDefaultButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (!helper) helper = new DialogDefaultButton(dialog);
    helper->button_ = button;
}

bool DialogDefaultButton::eventFilter(QObject* watched, QEvent* event) {
    // Enter reaches the dialog when it has the focus itself or when the focused child ignored the
    // key and Qt passed it up.
    if (event->type() != QEvent::KeyPress || watched != parent()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Enter alone (the keypad's too); a held key presses once.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
    QAbstractButton* button = button_.data();
    const auto* dialog = static_cast<QWidget*>(parent());
    // With the button missing, disabled or hidden, the key goes on to the dialog's own handling.
    if (!button || !button->isEnabled() || !button->isVisibleTo(dialog)) return false;
    button->click();
    return true;
}
