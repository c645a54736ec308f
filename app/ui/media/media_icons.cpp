/*
 * Paints the control icons in code on a 24 by 24 grid and caches the results. Each public function
 * gives drawn a name and a lambda with the shape; drawn prepares the pixmap, scale and brush, and
 * runs the lambda only when that name and colour are not cached yet. The cache is a plain static
 * without a lock.
 */
#include "ui/media/media_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// One 24 × 24 design drawn at two resolutions, once for each colour: every side of the editor and
// every play control shows the same few icons (UI thread only).
QIcon drawn(const char* name, const QColor& colour, const std::function<void(QPainter&)>& draw) {
    static QHash<QString, QIcon> cache;
    // The name must be unique to its shape, or one icon would be returned for another. HexArgb
    // keeps the alpha, so two opacities of one colour get separate entries.
    const QString key = QLatin1String(name) + QLatin1Char('/') + colour.name(QColor::HexArgb);
    if (const auto cached = cache.constFind(key); cached != cache.constEnd()) return *cached;
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        draw(p);
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    cache.insert(key, icon);
    return icon;
}

}  // namespace

namespace media_icons {

QIcon speaker(const QColor& colour) {
    return drawn("speaker", colour, [colour](QPainter& p) {
        QPainterPath body;
        body.moveTo(3, 9);
        body.lineTo(7, 9);
        body.lineTo(12, 4);
        body.lineTo(12, 20);
        body.lineTo(7, 15);
        body.lineTo(3, 15);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // from -60 over 120 degrees the arc opens evenly around the right.
        p.drawArc(QRectF(9, 7, 8, 10), -60 * 16, 120 * 16);
        p.drawArc(QRectF(8, 4, 12, 16), -60 * 16, 120 * 16);
    });
}

QIcon stop(const QColor& colour) {
    return drawn("stop", colour, [](QPainter& p) { p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5); });
}

QIcon microphone(const QColor& colour) {
    return drawn("microphone", colour, [colour](QPainter& p) {
        p.drawRoundedRect(QRectF(9, 2, 6, 12), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // From 180 over 180 degrees this is the lower half of the ellipse, whose lowest point, 5 +
        // 12 = 17, is where the stem starts.
        p.drawArc(QRectF(5, 5, 14, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 17), QPointF(12, 21));
    });
}

QIcon bold(const QColor& colour) {
    return drawn("bold", colour, [colour](QPainter& p) {
        QFont font;
        font.setPixelSize(18);
        font.setWeight(QFont::Black);
        p.setFont(font);
        // Text is drawn with the pen, which drawn has set to NoPen.
        p.setPen(colour);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("B"));
    });
}

}  // namespace media_icons
