#include "ui/shell/assets.h"

#include "data/async/async_task.h"
#include "data/async/background_task.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <memory>
#include <optional>

namespace {

QString resourcePath(const QString& asset) { return QStringLiteral(":/") + asset; }

// The pictures are PNG files: read by Qt's own decoder at once, without first loading every picture
// plug-in to ask whether it wants the file (tens of milliseconds in front of the first frame).
void readAs(QImageReader& reader, const QString& asset) {
    if (asset.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
}

// Draws an SVG icon whose shapes use currentColor in the colour it was made with. The document is
// parsed once per icon, and each pixmap a button asks for on every paint is drawn once: it is kept
// in the pixmap cache under the icon's text, so the same icon made again for another button (a
// tile of every deck, say) finds it too.
class TintedSvgEngine : public QIconEngine {
public:
    explicit TintedSvgEngine(QByteArray svg) : svg_(std::move(svg)), key_(QString::number(qHash(svg_), 16)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (!renderer_) renderer_ = std::make_shared<QSvgRenderer>(svg_);
        painter->save();
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.38);
        renderer_->render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QSize pixels(std::lround(size.width() * scale), std::lround(size.height() * scale));
        // Icons of one text (shape and colour) are one picture.
        const QString key = QStringLiteral("skrib-icon:%1:%2:%3x%4:%5")
                                .arg(key_, QString::number(svg_.size()))
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(int(mode));
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            pm = QPixmap(pixels);
            pm.fill(Qt::transparent);
            {
                QPainter p(&pm);
                paint(&p, QRect(QPoint(), pm.size()), mode, state);
            }
            QPixmapCache::insert(key, pm);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine* clone() const override { return new TintedSvgEngine(svg_); }

private:
    QByteArray svg_;
    QString key_;
    std::shared_ptr<QSvgRenderer> renderer_;
};

}  // namespace

namespace {

// The compiled-in pictures never change: each header is read once, on whichever thread asks first.
QMutex sizesMutex;
QHash<QString, QSize> knownSizes;

std::optional<QSize> knownSize(const QString& asset) {
    const QMutexLocker lock(&sizesMutex);
    const auto found = knownSizes.constFind(asset);
    if (found == knownSizes.constEnd()) return std::nullopt;
    return *found;
}

}  // namespace

QSize Assets::imageSize(const QString& asset) {
    if (const std::optional<QSize> known = knownSize(asset)) return *known;
    QSize size;
    // Not every picture has smaller copies: a missing one is no read error.
    if (QFile::exists(resourcePath(asset))) {
        QImageReader reader(resourcePath(asset));
        readAs(reader, asset);
        size = reader.size();
    }
    const QMutexLocker lock(&sizesMutex);
    knownSizes.insert(asset, size);
    return size;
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

// The large pictures are compiled in at a quarter and a half of their size too, in "quarter/" and
// "half/" beside them (scripts/artwork/make_artwork.py renders all three). Decoding a PNG costs
// its whole size whatever it is shrunk to afterwards, so the smallest copy that still has at
// least `pixels` is read (a copy a few per cent short is still taken: stretched that little, smooth
// artwork looks the same). The copies are smallest first; the picture itself ends the list.
QString smallestCovering(const QString& asset, QSize pixels) {
    constexpr double kStretch = 1.05;
    const qsizetype slash = asset.lastIndexOf(QLatin1Char('/'));
    for (const QLatin1String folder : {QLatin1String("quarter/"), QLatin1String("half/")}) {
        const QString copy = asset.left(slash + 1) + folder + asset.mid(slash + 1);
        const QSize size = Assets::imageSize(copy);
        if (size.isValid() && size.width() * kStretch >= pixels.width() && size.height() * kStretch >= pixels.height())
            return copy;
    }
    return asset;
}

// Decodes `asset` as fitted() shows it at `size` and `dpr`; any thread.
QImage decodeFitted(const QString& asset, QSize size, qreal dpr) {
    const QSize source = Assets::imageSize(asset);
    if (!source.isValid()) return {};
    const QSize pixels = fittedPixels(source, size, dpr);
    const QString copy = smallestCovering(asset, pixels);
    QImageReader reader(resourcePath(copy));
    readAs(reader, copy);
    // Decoded straight to the shown size: the artwork is large, the cache holds only what is shown.
    reader.setScaledSize(pixels);
    return reader.read();
}

}  // namespace

QImage Assets::image(const QString& asset, double scale) {
    const QSize full = imageSize(asset);
    if (!full.isValid()) return {};
    const QString copy = smallestCovering(asset, (QSizeF(full) * std::min(scale, 1.0)).toSize());
    QImageReader reader(resourcePath(copy));
    readAs(reader, copy);
    reader.setAutoTransform(true);
    return reader.read();
}

namespace {

// One picture of a prefetch: the prefetch's id, the decoding of its pictures and this one's place there.
struct Decoding {
    quint64 id = 0;
    QFuture<QList<QImage>> pictures;
    qsizetype index = 0;
};

QString requestKey(const QString& asset, QSize size, qreal dpr) {
    return QStringLiteral("%1:%2x%3@%4").arg(asset).arg(size.width()).arg(size.height()).arg(dpr);
}

// The prefetches whose pictures have not reached the pixmap cache yet, by requestKey (UI thread only).
QHash<QString, Decoding>& decodings() {
    static QHash<QString, Decoding> running;
    return running;
}

// The picture of the prefetch under way for `request` (of that one only, when `id` is given),
// waited for; none when there is no such prefetch.
std::optional<QImage> takeDecoding(const QString& request, std::optional<quint64> id = std::nullopt) {
    const auto found = decodings().constFind(request);
    if (found == decodings().constEnd() || (id && found->id != *id)) return std::nullopt;
    const Decoding decoding = *found;
    decodings().erase(found);
    return decoding.pictures.result().value(decoding.index);
}

// Puts the prefetched pictures into the pixmap cache once decoded, while the application runs.
AsyncTask<void> cacheWhenDecoded(QFuture<QList<QImage>> decoding, QList<Assets::Picture> wanted, QStringList requests,
                                 quint64 id) {
    co_await whileAlive(qApp, decoding);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // Taken already when a paint came first and waited for it.
        const std::optional<QImage> decoded = takeDecoding(requests[i], id);
        if (!decoded || decoded->isNull()) continue;
        const QString key = fittedKey(wanted[i].asset, decoded->size());
        QPixmap present;
        // Pixmaps belong to the UI thread: only the decoding ran on the worker.
        if (!QPixmapCache::find(key, &present)) QPixmapCache::insert(key, QPixmap::fromImage(*decoded));
    }
}

}  // namespace

QPixmap Assets::fitted(const QString& asset, QSize size, qreal dpr) {
    if (size.isEmpty()) return {};
    // A prefetch under way is waited for (or run here when no worker has taken it yet) rather than
    // decoding the same picture a second time.
    const std::optional<QImage> prefetched = takeDecoding(requestKey(asset, size, dpr));
    const QSize source = imageSize(asset);
    if (!source.isValid()) return {};
    const QString key = fittedKey(asset, fittedPixels(source, size, dpr));
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(prefetched ? *prefetched : decodeFitted(asset, size, dpr));
        if (pm.isNull()) return {};
        QPixmapCache::insert(key, pm);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

void Assets::prefetch(const QString& asset, QSize size, qreal dpr) { prefetch({Picture{asset, size}}, dpr); }

void Assets::prefetch(const QList<Picture>& pictures, qreal dpr) {
    QList<Picture> wanted;
    QStringList requests;
    for (const Picture& picture : pictures) {
        if (picture.size.isEmpty()) continue;
        const QString request = requestKey(picture.asset, picture.size, dpr);
        if (decodings().contains(request) || requests.contains(request)) continue;
        // Even the header is read on the worker when it has not been read yet.
        if (const std::optional<QSize> source = knownSize(picture.asset)) {
            QPixmap cached;
            const QString key = fittedKey(picture.asset, fittedPixels(*source, picture.size, dpr));
            if (!source->isValid() || QPixmapCache::find(key, &cached)) continue;
        }
        wanted.append(picture);
        requests.append(request);
    }
    if (wanted.isEmpty()) return;
    const QFuture<QList<QImage>> decoding = runInBackground([wanted, dpr] {
        QList<QImage> decoded;
        for (const Picture& picture : wanted) decoded.append(decodeFitted(picture.asset, picture.size, dpr));
        return decoded;
    });
    static quint64 lastId = 0;
    const quint64 id = ++lastId;
    for (qsizetype i = 0; i < requests.size(); ++i) decodings().insert(requests[i], Decoding{id, decoding, i});
    cacheWhenDecoded(decoding, wanted, requests, id);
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
