#pragma once

#include "support/pump_events.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A key pressed and released as the window system delivers it: to the window that holds `inWindow`,
// through the shortcut map and then to the focus widget, propagating up while no widget takes it
// (qt_handleKeyEvent is QtGui's entry for a window system's key). A key sent to a widget directly
// would skip both, so a shortcut or a default button that only the real path reaches stays untested.
inline void systemKey(QWidget* inWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      QString text = QString()) {
    QWindow* window = inWindow->window()->windowHandle();
    if (text.isNull()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
        else if (key == Qt::Key_Space) text = QStringLiteral(" ");
        else if (key == Qt::Key_Tab) text = QStringLiteral("\t");
    }
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    pumpEvents();
}
