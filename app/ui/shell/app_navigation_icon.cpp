#include "ui/shell/app_navigation_icon.h"

#include "ui/shell/assets.h"

#include <QIcon>
#include <QPainter>

AppNavigationIcon::AppNavigationIcon(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setFixedSize(edge, edge);
}

void AppNavigationIcon::setIndex(int index) {
    if (index == index_) return;
    // Pictures are compiled in and decoded at once, so the old one stays until the new one paints.
    index_ = index;
    update();
}

QString AppNavigationIcon::assetFor(int index) {
    static const char* const names[] = {"home", "learning", "library", "progress", "ai"};
    if (index < 0 || index > 4) return {};
    return QStringLiteral("assets/navigation/%1.png").arg(QLatin1String(names[index]));
}

QIcon AppNavigationIcon::icon(int index, const QColor& colour) {
    const QString asset = assetFor(index);
    if (asset.isEmpty()) return Assets::icon(QStringLiteral("more_horiz"), colour);
    return QIcon(QStringLiteral(":/") + asset);
}

void AppNavigationIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box(0, 0, edge, edge);
    const QString asset = assetFor(index_);
    if (asset.isEmpty()) {
        Assets::icon(QStringLiteral("more_horiz"), palette().color(foregroundRole())).paint(&p, box);
        return;
    }
    const QPixmap pm = Assets::fitted(asset, box.size(), devicePixelRatioF());
    p.drawPixmap(Assets::fitRect(pm.deviceIndependentSize(), box), pm, QRectF(pm.rect()));
}
