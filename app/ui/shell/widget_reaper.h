#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Deletes the widgets a long list lets go far from its view, a few at a time on later turns of the
// event loop: the step that scrolled them away only hides them, and no turn spends more than
// `budgetMs` deleting. A widget deleted meanwhile by its parent is simply skipped.
class WidgetReaper : public QObject {
public:
    explicit WidgetReaper(int budgetMs, QObject* parent = nullptr);

    // Hides `widget` now and deletes it on a later turn.
    void release(QWidget* widget);
    // Widgets released and not deleted yet.
    int pending() const { return int(released_.size()); }

private:
    void reap();

    int budgetMs_;
    QTimer later_;
    QList<QPointer<QWidget>> released_;
};
