#include "data/images/image_optimizer.h"

#include "data/async/background_task.h"
#include "data/images/image_reading.h"
#include "domain/format_error.h"
#include "domain/media_type.h"

#include <QBuffer>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <functional>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

using namespace image_limits;

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kJpeg = QStringLiteral("image/jpeg");

constexpr int kFirstSideLimit = 2048;
constexpr int kLastSideLimit = 512;
constexpr int kJpegQuality = 88;
constexpr int kJpegFallbackQuality = 80;

QString notSupported() { return QStringLiteral("Odaberi PNG, JPEG ili WebP sliku do 25 MB."); }
QString tooLarge() { return QStringLiteral("Slika ima prevelike dimenzije. Smanji je prije dodavanja."); }
QString notPrepared() { return QStringLiteral("Sliku nije moguće pripremiti."); }
QString notShrinkable() { return QStringLiteral("Sliku nije moguće smanjiti na dopuštenu veličinu."); }
QString notOpened() { return QStringLiteral("Sliku nije moguće otvoriti. Odaberi drugu sliku."); }

QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) return {};
    return out;
}

// A sink that refuses to grow beyond `cap` bytes, so an encoder writing into it gives up there.
class CappedSink : public QIODevice {
public:
    explicit CappedSink(qint64 cap) : cap_(cap) { open(QIODevice::WriteOnly); }
    bool overflowed() const { return overflowed_; }
    QByteArray take() { return std::move(bytes_); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (bytes_.size() + size > cap_) {
            overflowed_ = true;
            return -1;
        }
        bytes_.append(data, size);
        return size;
    }

private:
    qint64 cap_;
    bool overflowed_ = false;
    QByteArray bytes_;
};

// The PNG when it is at most `cap` bytes; none when it is larger. The encoder stops at the cap,
// which spares most of a large PNG that the JPEG step would beat anyway.
std::optional<QByteArray> encodePngUpTo(const QImage& image, qint64 cap) {
    CappedSink sink(cap);
    if (image.save(&sink, "PNG")) return sink.take();
    if (sink.overflowed()) return std::nullopt;
    throw FormatError(notPrepared());
}

QByteArray encodePng(const QImage& image) {
    QByteArray png = encode(image, "PNG", -1);
    if (png.isEmpty()) throw FormatError(notPrepared());
    return png;
}

bool opaque(const QByteArray& rgba) {
    const auto* pixels = reinterpret_cast<const uchar*>(rgba.constData());
    for (qsizetype i = 3; i < rgba.size(); i += 4)
        if (pixels[i] != 255) return false;
    return true;
}

QByteArray encodeJpeg(const QImage& image) {
    QByteArray jpeg = encode(image, "JPEG", kJpegQuality);
    if (jpeg.size() > kSmallBytes) jpeg = encode(image, "JPEG", kJpegFallbackQuality);
    return jpeg;
}

QByteArray encodeJpeg(const QByteArray& rgba, int width, int height) {
    return encodeJpeg(
        QImage(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4, QImage::Format_RGBA8888));
}

// The JPEG step, given the PNG only when needed: `pngOver` is a size the PNG is known to exceed.
// A JPEG no larger than that beats the PNG without it being encoded whole.
OptimizedImage choosePhoto(const QByteArray& rgba, int width, int height, qint64 pngOver,
                           const std::function<QByteArray()>& png) {
    if (width < 1 || height < 1 || rgba.size() != qsizetype(width) * height * 4) throw FormatError(notPrepared());
    if (!opaque(rgba)) return {SharedBytes(png()), kPng};  // transparency is never flattened into a JPEG
    const QByteArray jpeg = encodeJpeg(rgba, width, height);
    if (!jpeg.isEmpty() && jpeg.size() <= pngOver) return {SharedBytes(jpeg), kJpeg};
    const QByteArray whole = png();
    if (!jpeg.isEmpty() && jpeg.size() < whole.size()) return {SharedBytes(jpeg), kJpeg};
    return {SharedBytes(whole), kPng};
}

// The candidate for an RGB32 frame, as choosePhoto would give it from the frame's RGBA copy:
// every pixel is opaque, and the JPEG writer reads the same red, green and blue from the frame as
// from that copy, so the copy and the scan for transparency are spared. The JPEG is encoded on a
// worker while the PNG is tried here, so the wait is the longer of the two and not their sum.
// When the PNG fits, the JPEG is not waited for: the task holds its own reference to the frame.
OptimizedImage chooseOpaque(const QImage& frame) {
    QFuture<QByteArray> pending = runInBackground([frame] { return encodeJpeg(frame); });
    if (auto png = encodePngUpTo(frame, kSmallBytes)) return {SharedBytes(*png), kPng};
    pending.waitForFinished();
    const QByteArray jpeg = pending.resultCount() > 0 ? pending.result() : QByteArray();
    if (!jpeg.isEmpty() && jpeg.size() <= kSmallBytes) return {SharedBytes(jpeg), kJpeg};
    const QByteArray whole = encodePng(frame);
    if (!jpeg.isEmpty() && jpeg.size() < whole.size()) return {SharedBytes(jpeg), kJpeg};
    return {SharedBytes(whole), kPng};
}

OptimizedImage chooseFromRgba(const QImage& frame) {
    if (auto png = encodePngUpTo(frame, kSmallBytes)) return {SharedBytes(*png), kPng};
    const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) throw FormatError(notPrepared());
    const int w = rgba.width();
    const int h = rgba.height();
    QByteArray raw(qsizetype(w) * h * 4, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) std::copy_n(rgba.constScanLine(y), qsizetype(w) * 4, raw.data() + qsizetype(y) * w * 4);
    return choosePhoto(raw, w, h, kSmallBytes, [&] { return encodePng(frame); });
}

OptimizedImage shrink(const SharedBytes& input, const QString& mime) {
    const QByteArray& bytes = input.bytes();
    const auto size = readImageSize(bytes);
    if (!size) throw std::runtime_error("unreadable picture header");
    const qint64 width = size->width();
    const qint64 height = size->height();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        throw FormatError(tooLarge());

    const qint64 longest = std::max(width, height);
    const qint64 inputSize = bytes.size();
    for (int limit = kFirstSideLimit; limit >= kLastSideLimit; limit = limit * 3 / 4) {
        const bool scaled = longest > limit;
        QImage frame = decodeImageAtSize(bytes, boundedImageSize(*size, limit));
        if (frame.isNull()) throw std::runtime_error("undecodable picture");
        if (!scaled && inputSize <= kSmallBytes) return {input, mime};

        // Other opaque formats (grey, palette, 16 bits) go the general way: their JPEG is
        // written from the RGBA copy, which a grey frame's own JPEG would not match.
        const OptimizedImage candidate =
            frame.format() == QImage::Format_RGB32 ? chooseOpaque(frame) : chooseFromRgba(frame);
        if (!scaled && inputSize < candidate.bytes.size() && inputSize <= kTargetBytes) return {input, mime};
        if (candidate.bytes.size() <= kTargetBytes) return candidate;
    }
    throw FormatError(notShrinkable());
}

// Waits for a cached result; rethrows its failure.
OptimizedImage take(QFuture<OptimizedImage> future) {
    future.waitForFinished();
    if (future.resultCount() == 0) throw FormatError(notOpened());
    return future.result();
}

}  // namespace

OptimizedImage optimizeImageNow(const SharedBytes& bytes) {
    const auto mime = imageMime(bytes.bytes(), kMaxInputBytes);
    if (!mime) throw FormatError(notSupported());
    try {
        return shrink(bytes, *mime);
    } catch (const FormatError&) {
        throw;
    } catch (...) {
        throw FormatError(notOpened());
    }
}

QFuture<OptimizedImage> optimizeImage(const SharedBytes& bytes) {
    return runInBackground([bytes] { return optimizeImageNow(bytes); });
}

OptimizedImage encodePhoto(const QByteArray& rgba, int width, int height, const QByteArray& png) {
    return choosePhoto(rgba, width, height, 0, [&] { return png; });
}

struct ImageOptimizer::State {
    explicit State(Optimize o) : optimize(std::move(o)) {}

    // The hash cache's result for equal bytes, or computed on this thread. The future that will
    // carry the result for `bytes` waits in the identity cache already: it goes into the hash
    // cache, so that equal bytes asked for meanwhile wait for it.
    OptimizedImage fulfill(const SharedBytes& bytes) {
        const QString hash = bytes.sha256Hex();
        QFuture<OptimizedImage> earlier;
        bool found = false;
        {
            std::lock_guard lock(mutex);
            const auto it = hashCache.constFind(hash);
            found = it != hashCache.constEnd();
            if (found) earlier = *it;
            else hashCache.insert(hash, identityCache.at(bytes.identity()).result);
        }
        return found ? take(earlier) : optimize(bytes);
    }

    struct Held {
        SharedBytes bytes;  // keeps the buffer, so its address is not reused while it is a key
        QFuture<OptimizedImage> result;
    };

    const Optimize optimize;
    std::mutex mutex;
    QHash<QString, QFuture<OptimizedImage>> hashCache;
    std::unordered_map<const void*, Held> identityCache;
};

ImageOptimizer::ImageOptimizer(Optimize optimize) : state_(std::make_shared<State>(std::move(optimize))) {}

QFuture<OptimizedImage> ImageOptimizer::image(const SharedBytes& bytes) {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->identityCache.find(bytes.identity());
    if (it != state_->identityCache.end()) return it->second.result;
    // Started under the lock so that a second request for this buffer finds it; the task
    // takes the lock itself only after this returns.
    const QFuture<OptimizedImage> future = runInBackground([state = state_, bytes] { return state->fulfill(bytes); });
    state_->identityCache.emplace(bytes.identity(), State::Held{bytes, future});
    return future;
}

OptimizedImage ImageOptimizer::imageNow(const SharedBytes& bytes) {
    QPromise<OptimizedImage> promise;
    QFuture<OptimizedImage> cached;
    bool found = false;
    {
        std::lock_guard lock(state_->mutex);
        const auto it = state_->identityCache.find(bytes.identity());
        found = it != state_->identityCache.end();
        if (found) {
            cached = it->second.result;
        } else {
            promise.start();
            state_->identityCache.emplace(bytes.identity(), State::Held{bytes, promise.future()});
        }
    }
    if (found) return take(cached);
    try {
        promise.addResult(state_->fulfill(bytes));
    } catch (...) {
        promise.setException(std::current_exception());  // cached as every result is
    }
    promise.finish();
    return take(promise.future());
}

void ImageOptimizer::documentNow(SkribDocument& document) {
    const auto replace = [this](SharedBytes& image, std::optional<QString>& mime) {
        if (image.isNull()) return;
        OptimizedImage result = imageNow(image);
        image = result.bytes;
        mime = result.mime;
    };
    replace(document.thumbnail, document.thumbnailMime);
    for (SkribCard& card : document.cards) {
        replace(card.question.image, card.question.mime);
        replace(card.answer.image, card.answer.mime);
    }
}

QFuture<SkribDocument> ImageOptimizer::document(SkribDocument document) {
    return runInBackground([optimizer = *this, document = std::move(document)]() mutable {
        optimizer.documentNow(document);
        return std::move(document);
    });
}
