#pragma once

#include <QObject>

class QWidget;

// Turns every animation clock of a widget subtree off and on again. A clock owned by a widget in a
// switched-off subtree pauses and resumes where it stood when the subtree is switched on again.
class TickerSwitch : public QObject {
    Q_OBJECT
public:
    // Switches the subtree below `root` (the root included).
    static void setEnabled(QWidget* root, bool enabled);
    // Whether no widget from `widget` up to its window has switched its subtree off.
    static bool isEnabled(const QWidget* widget);

    // Tells listeners that some subtree was switched.
    static TickerSwitch* notifier();

signals:
    void changed();

private:
    using QObject::QObject;
};
