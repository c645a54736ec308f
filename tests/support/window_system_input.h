#pragma once

#include "support/pump_events.h"

#include <QString>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cstdlib>

// Input given as the window system gives it: into the shown window's handle, then through Qt's own
// delivery. Unlike an event sent to a widget, such input is spontaneous, so Qt takes every step it
// takes for a real wheel or key: the focus that a wheel turn gives, shortcuts before key presses, the
// widget under the pointer as the receiver and the walk up to its parents while no one takes it.
namespace window_input {

// `notches` turns of the wheel (120 eighths of a degree each; negative turns towards the user, which
// scrolls down) over `pos` in `widget`, each turn delivered before the next.
inline void wheel(QWidget* widget, QPoint pos, int notches) {
    QWidget* top = widget->window();
    QWindow* handle = top->windowHandle();
    const QPointF local = widget->mapTo(top, QPointF(pos));
    const QPointF global = widget->mapToGlobal(QPointF(pos));
    const int step = notches < 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWindowSystemInterface::handleWheelEvent(handle, local, global, QPoint(), QPoint(0, step));
        pumpEvents();
    }
}

// Over the middle of `widget`.
inline void wheel(QWidget* widget, int notches) { wheel(widget, widget->rect().center(), notches); }

// One key pressed and released in the window of `widget`: it goes through the shortcut map to
// whatever has the focus there, and up its parents while no one takes it. Return, Space and Tab carry
// the text a keyboard gives them unless `text` says otherwise.
inline void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                QString text = QString()) {
    if (text.isNull()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
        else if (key == Qt::Key_Space) text = QStringLiteral(" ");
        else if (key == Qt::Key_Tab) text = QStringLiteral("\t");
    }
    // Delivered before anything else runs: a key that opens a menu or a dialog with a loop of its own
    // must not wait behind a timer that the test set to look at it.
    using Delivery = QWindowSystemInterface::SynchronousDelivery;
    QWindow* handle = widget->window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent<Delivery>(handle, QEvent::KeyPress, key, modifiers, text);
    pumpEvents();
    QWindowSystemInterface::handleKeyEvent<Delivery>(handle, QEvent::KeyRelease, key, modifiers, text);
    pumpEvents();
}

// The window system making the window of `widget` the active one (after another window of the
// program was, or none).
inline void activate(QWidget* widget) {
    QWindowSystemInterface::handleWindowActivated(widget->window()->windowHandle(), Qt::ActiveWindowFocusReason);
    pumpEvents();
}

}  // namespace window_input
