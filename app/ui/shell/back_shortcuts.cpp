#include "ui/shell/back_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QWidget>

namespace {

QList<QKeySequence> backSequences(BackKeys keys) {
    QList<QKeySequence> sequences{QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Back)};
    if (keys == BackKeys::BackAndEscape) sequences << QKeySequence(Qt::Key_Escape);
    return sequences;
}

// While a popup (a drop-down list, a menu) is open, the back keys are its own. Qt offers a key to
// the shortcuts unless the focused widget takes it first, and a drop-down list closes on Escape
// without taking it: the page below would go back on the same key press. Taking the key here
// still lets the popup see it and close.
class PopupKeyGuard : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() &&
            backSequences(BackKeys::BackAndEscape)
                .contains(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination())))
            event->accept();
        return false;
    }
};

void guardPopupKeys() {
    static PopupKeyGuard* guard = nullptr;
    if (guard) return;
    guard = new PopupKeyGuard();
    qApp->installEventFilter(guard);
}

}  // namespace

void addBackShortcuts(QWidget* widget, BackKeys keys, std::function<void()> back) {
    guardPopupKeys();
    for (const QKeySequence& key : backSequences(keys)) {
        auto* shortcut = new QShortcut(key, widget);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, back);
    }
}
