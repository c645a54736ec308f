/*
 * Paints a navigation picture chosen by index, or a tinted three-dot icon where assetFor gives no
 * path. With the outline on, paintEvent first stamps a white silhouette around the picture's place
 * and then draws the picture over it. pictures() takes its sizes from the same pictureBox as
 * paintEvent, so a prefetch at the same pixel ratio matches what painting asks for.
 */
#include "ui/shell/app_navigation_icon.h"

#include "ui/shell/assets.h"

#include <QIcon>
#include <QPainter>

#include <cmath>

AppNavigationIcon::AppNavigationIcon(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setFixedSize(edge, edge);
}

void AppNavigationIcon::setIndex(int index) {
    if (index == index_) return;
    // Pictures are compiled in and decoded at once, so the old one stays until the new one paints.
    index_ = index;
    update();
}

void AppNavigationIcon::setOutlined(bool on) {
    if (on == outlined_) return;
    outlined_ = on;
    update();
}

QString AppNavigationIcon::assetFor(int index) {
    static const char* const names[] = {"home", "learning", "library", "progress", "ai"};
    // An index outside the table, 5 included, gives an empty path, which icon() and paintEvent
    // take as the three dots.
    if (index < 0 || index > 4) return {};
    return QStringLiteral("assets/navigation/%1.png").arg(QLatin1String(names[index]));
}

QIcon AppNavigationIcon::icon(int index, const QColor& colour) {
    const QString asset = assetFor(index);
    if (asset.isEmpty()) return Assets::icon(QStringLiteral("more_horiz"), colour);
    return QIcon(QStringLiteral(":/") + asset);
}

namespace {
// Fitted a little smaller when outlined, so that the outline stays inside the box.
constexpr int inset = 2;

QRect pictureBox(bool outlined) {
    const QRect box(0, 0, AppNavigationIcon::edge, AppNavigationIcon::edge);
    // 32 less 2 on each side leaves 28, with room for the 1.5 px outline.
    return outlined ? box.adjusted(inset, inset, -inset, -inset) : box;
}
}  // namespace

QList<Assets::Picture> AppNavigationIcon::pictures(bool outlined) {
    QList<Assets::Picture> all;
    for (int i = 0; i < 5; ++i) all.append({assetFor(i), pictureBox(outlined).size()});
    return all;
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
    const QRect shown = pictureBox(outlined_);
    const QPixmap pm = Assets::fitted(asset, shown.size(), devicePixelRatioF());
    const QRectF target = Assets::fitRect(pm.deviceIndependentSize(), shown);
    if (outlined_) {
        // The picture's shape in white, drawn around it in a ring of offsets.
        QPixmap shape(pm.size());
        shape.setDevicePixelRatio(pm.devicePixelRatio());
        shape.fill(Qt::transparent);
        {
            // Scoped so that this painter has ended before the shape is itself drawn.
            QPainter s(&shape);
            s.drawPixmap(0, 0, pm);
            // SourceIn keeps the alpha already there and replaces the colour, so the silhouette
            // has the picture's soft edges.
            s.setCompositionMode(QPainter::CompositionMode_SourceIn);
            s.fillRect(QRectF(QPointF(0, 0), pm.deviceIndependentSize()), Qt::white);
        }
        constexpr int steps = 16;
        for (int i = 0; i < steps; ++i) {
            // The copies lie 22.5 degrees apart; i = 4 moves the shape by (0, 1.5), straight down.
            const double angle = 2 * M_PI * i / steps;
            p.drawPixmap(target.translated(outline * std::cos(angle), outline * std::sin(angle)), shape,
                         QRectF(shape.rect()));
        }
    }
    // Drawn last, so that its opaque parts cover the stamped shapes and leave their rim showing.
    p.drawPixmap(target, pm, QRectF(pm.rect()));
}
