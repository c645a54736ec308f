#include "ui/shell/assets.h"

#include <QApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

QString resourcePath(const QString& asset) {
    return QStringLiteral(":/") + asset;
}

// The pictures are PNG files: read by Qt's own decoder at once, without first loading every picture
// plug-in to ask whether it wants the file (tens of milliseconds in front of the first frame).
void readAs(QImageReader& reader, const QString& asset) {
    if (asset.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
}

// Draws an SVG icon whose shapes use currentColor in the colour it was made with.
class TintedSvgEngine : public QIconEngine {
public:
    explicit TintedSvgEngine(QByteArray svg) : svg_(std::move(svg)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QSvgRenderer renderer(svg_);
        painter->save();
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.38);
        renderer.render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(QSize(std::lround(size.width() * scale), std::lround(size.height() * scale)));
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(), pm.size()), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine* clone() const override { return new TintedSvgEngine(svg_); }

private:
    QByteArray svg_;
};

}  // namespace

QImage Assets::image(const QString& asset) {
    QImageReader reader(resourcePath(asset));
    readAs(reader, asset);
    reader.setAutoTransform(true);
    return reader.read();
}

QSize Assets::imageSize(const QString& asset) {
    QImageReader reader(resourcePath(asset));
    readAs(reader, asset);
    return reader.size();
}

namespace {

// The pixel size fitted() decodes a picture of `source` pixels to, and its cache key.
QSize fittedPixels(QSize source, QSize size, qreal dpr) {
    const QRectF target = Assets::fitRect(source, QRectF(QPointF(), QSizeF(size) * dpr));
    return QSize(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));
}

QString fittedKey(const QString& asset, QSize pixels) {
    return QStringLiteral("skrib-asset:%1:%2x%3").arg(asset).arg(pixels.width()).arg(pixels.height());
}

}  // namespace

QPixmap Assets::fitted(const QString& asset, QSize size, qreal dpr) {
    if (size.isEmpty()) return {};
    QImageReader reader(resourcePath(asset));
    readAs(reader, asset);
    const QSize source = reader.size();
    if (!source.isValid()) return {};
    const QSize pixels = fittedPixels(source, size, dpr);
    const QString key = fittedKey(asset, pixels);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        // Decoded straight to the shown size: the artwork is large, the cache holds only what is shown.
        reader.setScaledSize(pixels);
        pm = QPixmap::fromImage(reader.read());
        if (pm.isNull()) return {};
        QPixmapCache::insert(key, pm);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

void Assets::prefetch(const QString& asset, QSize size, qreal dpr) {
    if (size.isEmpty()) return;
    const QSize source = imageSize(asset);
    if (!source.isValid()) return;
    const QSize pixels = fittedPixels(source, size, dpr);
    const QString key = fittedKey(asset, pixels);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return;
    auto* watcher = new QFutureWatcher<QImage>(qApp);
    QObject::connect(watcher, &QFutureWatcherBase::finished, qApp, [watcher, key] {
        watcher->deleteLater();
        const QImage decoded = watcher->future().result();
        QPixmap present;
        // Pixmaps belong to the UI thread: only the decoding ran on the worker.
        if (!decoded.isNull() && !QPixmapCache::find(key, &present)) QPixmapCache::insert(key, QPixmap::fromImage(decoded));
    });
    watcher->setFuture(QtConcurrent::run([asset, pixels] {
        QImageReader reader(resourcePath(asset));
        readAs(reader, asset);
        reader.setScaledSize(pixels);
        return reader.read();
    }));
}

QIcon Assets::icon(const QString& name, const QColor& colour) {
    QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    if (colour.alpha() < 255) svg.replace("<svg ", "<svg opacity=\"" + QByteArray::number(colour.alphaF()) + "\" ");
    return QIcon(new TintedSvgEngine(svg));
}

QPixmap Assets::tinted(const QIcon& icon, QSize size, const QColor& colour, qreal dpr) {
    QPixmap pm(QSize(std::lround(size.width() * dpr), std::lround(size.height() * dpr)));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    icon.paint(&p, QRect(QPoint(), pm.size()));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), colour);
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QRectF Assets::fitRect(QSizeF source, const QRectF& box, Qt::Alignment alignment) {
    if (source.isEmpty() || box.isEmpty()) return QRectF(box.topLeft(), QSizeF(0, 0));
    const double scale = std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF size = source * scale;
    double x = box.left() + (box.width() - size.width()) / 2.0;
    double y = box.top() + (box.height() - size.height()) / 2.0;
    if (alignment & Qt::AlignLeft) x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - size.width();
    if (alignment & Qt::AlignTop) y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}
