#pragma once

#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

// A picture as it may be stored in a deck: at most 5 MiB, PNG or JPEG when re-encoded, or the
// input itself with its sniffed type when that was already fine.
struct OptimizedImage {
    SharedBytes bytes;
    QString mime;
};

namespace image_limits {
inline constexpr qint64 kMaxInputBytes = 25 * 1024 * 1024;
inline constexpr qint64 kTargetBytes = 5 * 1024 * 1024;
inline constexpr qint64 kSmallBytes = 512 * 1024;
inline constexpr int kMaxSide = 32768;
inline constexpr qint64 kMaxPixels = 50'000'000;
}  // namespace image_limits

// Brings a picture under the deck limit. Blocking: run it on a worker. Raises FormatError with
// the sentence to show.
OptimizedImage optimizeImageNow(const SharedBytes& bytes);
// The same on the global thread pool.
QFuture<OptimizedImage> optimizeImage(const SharedBytes& bytes);

// The JPEG step: raw RGBA pixels (unpremultiplied, row by row) and the PNG of the same pixels.
// Keeps the PNG for any pixel that is not fully opaque; otherwise a JPEG at quality 88 (80 when
// that exceeds 512 KiB) when it is strictly smaller than the PNG.
OptimizedImage encodePhoto(const QByteArray& rgba, int width, int height, const QByteArray& png);

// Optimises the pictures of one job (an import, a save), each distinct picture once: results
// are cached by buffer identity and by SHA-256 of the content, failures included. Safe to use
// from several threads; pending work keeps the caches alive after the optimizer is dropped.
class ImageOptimizer {
public:
    using Optimize = std::function<OptimizedImage(const SharedBytes&)>;

    // `optimize` is the routine the caches stand in front of (optimizeImageNow, or a probe in tests).
    explicit ImageOptimizer(Optimize optimize = optimizeImageNow);

    QFuture<OptimizedImage> image(const SharedBytes& bytes);
    // Blocking form of image(), for callers already on a worker.
    OptimizedImage imageNow(const SharedBytes& bytes);

    // Replaces in place the cover and then, card by card, the question's and the answer's
    // picture and type; audio untouched. Blocking. The first failure is raised; pictures
    // replaced before it stay replaced.
    void documentNow(SkribDocument& document);
    // The same on a worker, giving back the document with its pictures replaced.
    QFuture<SkribDocument> document(SkribDocument document);

private:
    struct State;
    std::shared_ptr<State> state_;
};
