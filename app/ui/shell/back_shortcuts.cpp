#include "ui/shell/back_shortcuts.h"

#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QWidget>

void addBackShortcuts(QWidget* widget, BackKeys keys, std::function<void()> back) {
    QList<QKeySequence> sequences{QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Back)};
    if (keys == BackKeys::BackAndEscape) sequences << QKeySequence(Qt::Key_Escape);
    for (const QKeySequence& key : sequences) {
        auto* shortcut = new QShortcut(key, widget);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, back);
    }
}
