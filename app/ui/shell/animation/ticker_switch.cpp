/*
 * Marks a switched-off subtree with a dynamic property on its root and looks for marks by walking
 * up the parents, so a nested root stays off when only the outer one is switched on.
 */
#include "ui/shell/animation/ticker_switch.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
constexpr char offProperty[] = "_skrib_tickers_off";
}

void TickerSwitch::setEnabled(QWidget* root, bool enabled) {
    // A widget never switched has no such property, which reads as false and so counts as on.
    if (!root || root->property(offProperty).toBool() == !enabled) return;
    root->setProperty(offProperty, !enabled);
    emit notifier()->changed();
}

bool TickerSwitch::isEnabled(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(offProperty).toBool()) return false;
    return true;
}

TickerSwitch* TickerSwitch::notifier() {
    // Lives with the application object, so it never outlives the event loop.
    static TickerSwitch* instance = new TickerSwitch(QCoreApplication::instance());
    return instance;
}
