/*
 * Reads picture headers and decodes pictures from bytes in memory through a fresh Reader per call.
 * decodeImageBounded takes the shown size from readImageSize, shrinks it in boundedImageSize and
 * passes it to decodeImageAtSize, so the header is parsed twice but a large picture can be decoded
 * straight at its small size.
 */
#include "data/images/image_reading.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// 32,768 × 32,768 pictures are refused by size long before this; 50 megapixels of RGBA
// (200 MB) plus a scaled copy must fit.
constexpr int kAllocationLimitMb = 1024;

struct Reader {
    explicit Reader(const QByteArray& bytes) : buffer(), reader() {
        configureImageReading();
        buffer.setData(bytes);  // implicitly shared, no copy
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
    }
    // The flag is one bit that Qt's 270° and mirrored quarter turns contain too, so every
    // orientation that swaps width and height is caught.
    bool rotated() { return (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0; }

    // Declared before reader so that it is destroyed after it: reader keeps a pointer to this
    // device.
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

void configureImageReading() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

std::optional<QSize> readImageSize(const QByteArray& bytes) {
    Reader r(bytes);
    if (!r.reader.canRead()) return std::nullopt;
    const QSize stored = r.reader.size();
    if (!stored.isValid()) return std::nullopt;
    return r.rotated() ? stored.transposed() : stored;
}

QImage decodeImageAtSize(const QByteArray& bytes, QSize size) {
    if (size.isEmpty()) return {};
    Reader r(bytes);
    if (!r.reader.canRead()) return {};
    const QSize stored = r.reader.size();
    // The decoder scales before it applies the orientation.
    const QSize storedTarget = r.rotated() ? size.transposed() : size;
    if (stored.isValid() && storedTarget != stored && r.reader.supportsOption(QImageIOHandler::ScaledSize))
        r.reader.setScaledSize(storedTarget);
    QImage image;
    if (!r.reader.read(&image) || image.isNull()) return {};
    // Catches formats without scaled decoding and pictures whose header gave no size.
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage decodeImageBounded(const QByteArray& bytes, int maxSide) {
    const auto size = readImageSize(bytes);
    if (!size || size->isEmpty()) return {};
    return decodeImageAtSize(bytes, boundedImageSize(*size, maxSide));
}

QSize boundedImageSize(QSize size, int maxSide) {
    const int longest = std::max(size.width(), size.height());
    if (longest <= maxSide) return size;
    const double scale = double(maxSide) / double(longest);
    // With maxSide 1000, 4000 × 3000 gives scale 0.25 and 1000 × 750; 4000 × 1 would round to
    // height 0 and is held at 1. maxSide must be at least 1.
    const auto side = [&](int v) { return int(std::clamp<long>(std::lround(v * scale), 1L, long(maxSide))); };
    return {side(size.width()), side(size.height())};
}
