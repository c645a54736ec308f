/*
 * Sizes, decodes and cuts a picture for cropping. loadPreview checks the type and the header's
 * dimensions before it decodes any pixels, then decodes at previewSize; renderCrop maps a
 * normalised region onto pixels and draws it into a canvas sized by outputSize. The functions
 * share no state, and a normalised region fits the preview and the full picture alike.
 */
#include "data/images/image_crop.h"

#include "data/images/image_optimizer.h"
#include "data/images/image_reading.h"
#include "domain/format_error.h"
#include "domain/media_type.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace image_crop {

namespace {

[[noreturn]] void cannotOpen() {
    throw FormatError(QStringLiteral("Sliku nije moguće otvoriti. Odaberi drugu sliku."));
}

// The lower bound keeps a thin side from vanishing: 0.25 rounds to 0 and is raised to 1. `high`
// must be at least 1 for the clamp to be valid.
int heldSide(double value, int high) { return int(std::clamp<long>(std::lround(value), 1L, long(high))); }

}  // namespace

QSize previewSize(QSize picture) {
    const int longest = std::max(picture.width(), picture.height());
    // For 4096 × 1000 the scale is 0.5, giving 2048 × 500.
    const double scale = double(kPreviewSide) / double(longest);
    if (scale >= 1) return picture;
    return QSize(heldSide(picture.width() * scale, kPreviewSide), heldSide(picture.height() * scale, kPreviewSide));
}

QImage loadPreview(const QByteArray& bytes) {
    if (!imageMime(bytes, image_limits::kMaxInputBytes)) cannotOpen();
    const auto size = readImageSize(bytes);
    if (!size) cannotOpen();
    const qint64 w = size->width(), h = size->height();
    // The pixel limit bites even when both sides pass: 10,000 × 6,000 is 60,000,000 pixels and is
    // refused.
    if (w < 1 || h < 1 || w > image_limits::kMaxSide || h > image_limits::kMaxSide || w * h > image_limits::kMaxPixels)
        cannotOpen();
    QImage preview = decodeImageAtSize(bytes, previewSize(*size));
    if (preview.isNull()) cannotOpen();
    return preview;
}

QSize outputSize(QSize picture, const QRectF& region) {
    const double W = picture.width(), H = picture.height();
    return QSize(heldSide(region.right() * W - region.left() * W, picture.width()),
                 heldSide(region.bottom() * H - region.top() * H, picture.height()));
}

QByteArray renderCrop(const QImage& picture, const QRectF& region) {
    const double l = region.left(), t = region.top(), r = region.right(), b = region.bottom();
    const bool finite = std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b);
    if (!finite || l < 0 || t < 0 || r > 1 || b > 1 || !(r - l > 0) || !(b - t > 0) || picture.isNull())
        throw FormatError(QStringLiteral("Neispravno područje izrezivanja."));
    const double W = picture.width(), H = picture.height();
    const QRectF source(QPointF(l * W, t * H), QPointF(r * W, b * H));
    const QSize out = outputSize(picture.size(), region);
    QImage canvas(out, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised and drawing blends over them, so transparent parts
    // of the picture need a cleared canvas.
    canvas.fill(Qt::transparent);
    {
        // The scope ends the painter before the canvas is saved.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source edges may be fractional while the target is whole pixels: the left half of a
        // 1001-pixel width is 500.5 pixels, drawn into 501.
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), picture, source);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG") || png.isEmpty())
        throw FormatError(QStringLiteral("Izrezana slika veća je od 5 MB."));
    return png;
}

}  // namespace image_crop
