#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

// The pictures compiled into the application, by the asset paths the screens and stored settings
// use ("assets/images/Axol 3.png"), and the small monochrome icons of the controls.
class Assets {
public:
    // The decoded picture, or a null image when the asset does not exist. With a scale below 1, the
    // smallest compiled-in copy of it that is at least that part of its size, which can be smaller
    // to decode (its own pixel size, not scaled further).
    static QImage image(const QString& asset, double scale = 1.0);
    // The picture's pixel size, read from its header; invalid when the asset does not exist.
    static QSize imageSize(const QString& asset);
    // The picture fitted whole into size (logical pixels) at the device pixel ratio, scaled smoothly.
    static QPixmap fitted(const QString& asset, QSize size, qreal devicePixelRatio);
    // Decodes what fitted() with these arguments gives on a worker and keeps it for it, so that a
    // first paint soon to come finds it ready. Harmless when it comes too late.
    static void prefetch(const QString& asset, QSize size, qreal devicePixelRatio);
    // A picture at a size (logical pixels), as fitted() is asked for it.
    struct Picture {
        QString asset;
        QSize size;
    };
    // As prefetch() for each, decoded one after the other on one worker: small pictures are not
    // worth a thread each, and every new thread takes the processor from the window for a moment.
    static void prefetch(const QList<Picture>& pictures, qreal devicePixelRatio);

    // An icon of assets/icons/<name>.svg drawn in one colour at any size.
    static QIcon icon(const QString& name, const QColor& colour);
    // Any icon recoloured in one colour (its shape kept), as a pixmap of size logical pixels.
    static QPixmap tinted(const QIcon& icon, QSize size, const QColor& colour, qreal devicePixelRatio);

    // The largest rectangle of source's aspect ratio inside box, placed at alignment.
    static QRectF fitRect(QSizeF source, const QRectF& box, Qt::Alignment alignment = Qt::AlignCenter);
};
