#include "ui/shell/widget_reaper.h"

#include <QElapsedTimer>
#include <QWidget>

WidgetReaper::WidgetReaper(int budgetMs, QObject* parent) : QObject(parent), budgetMs_(budgetMs) {
    later_.setSingleShot(true);
    later_.setInterval(0);
    connect(&later_, &QTimer::timeout, this, &WidgetReaper::reap);
}

void WidgetReaper::release(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    released_.append(widget);
    if (!later_.isActive()) later_.start();
}

void WidgetReaper::reap() {
    QElapsedTimer clock;
    clock.start();
    // At least one a turn, so a widget that alone takes longer than the budget still goes.
    while (!released_.isEmpty()) {
        delete released_.takeLast().data();
        if (clock.elapsed() >= budgetMs_) break;
    }
    if (!released_.isEmpty()) later_.start();
}
