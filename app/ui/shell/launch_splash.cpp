/*
 * Draws one image centred on a flat palette colour; its place is worked out anew on each paint, so
 * a resize needs no handling here.
 */
#include "ui/shell/launch_splash.h"

#include "ui/shell/assets.h"

#include <QPainter>

LaunchSplash::LaunchSplash(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Veltrimo se pokreću"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(background));
    setPalette(p);
}

QRect LaunchSplash::logoRect() const {
    // At 400 x 200 the edge is 200 and the box starts at (100, 0).
    const int edge = std::min({logoBox, width(), height()});
    const QRect box((width() - edge) / 2, (height() - edge) / 2, edge, edge);
    return Assets::fitRect(Assets::imageSize(logoAsset), box).toRect();
}

void LaunchSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect target = logoRect();
    p.drawPixmap(target, Assets::fitted(logoAsset, target.size(), devicePixelRatioF()));
}
