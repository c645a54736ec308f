#pragma once

#include "data/async/async_task.h"
#include "domain/shared_bytes.h"

#include <QFuture>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// How a decoded picture fills its box.
enum class ImageFit { contain, cover };

struct BoundedImageOptions {
    int cacheWidth = 1200;             // the bound in physical pixels, on either side
    std::optional<int> width, height;  // the element's size in logical pixels
    // What shows when the bytes cannot be decoded; a short default text without it.
    std::function<QWidget*(QWidget* parent)> errorBuilder;
    QString semanticLabel;
    bool excludeFromSemantics = false;
    // Corners of the drawn picture rounded to this radius in logical pixels; square at 0.
    qreal cornerRadius = 0;
};

// A stored picture shown at a bounded size: the bytes are decoded on a worker, scaled to fit
// inside cacheWidth × cacheWidth (never enlarged, EXIF orientation applied), and the result is
// shared by every element that shows the same buffer with the same bound while one of them lives.
class BoundedImage : public QWidget {
    Q_OBJECT
public:
    BoundedImage(const SharedBytes& bytes, ImageFit fit, BoundedImageOptions options = {}, QWidget* parent = nullptr);

    // The decoded picture (null until ready or after a failure).
    const QImage& image() const { return image_; }
    bool isReady() const { return state_ != State::loading; }
    bool failed() const { return state_ == State::failed; }
    // The element shown instead after a failure.
    QWidget* errorWidget() const { return error_; }

    QSize sizeHint() const override;

    // The decode of one buffer at one bound, shared with every other element asking the same while
    // any of them holds it: the decoded picture goes when the last holder lets it go.
    using Decode = std::shared_ptr<const QFuture<QImage>>;
    static Decode decode(const SharedBytes& bytes, int cacheWidth);
    // Decodes that have been started since the program began (for tests and diagnostics).
    static int decodesStarted();

signals:
    void ready();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class State { loading, shown, failed };
    AsyncTask<void> showDecoded(SharedBytes bytes);
    void finished(const QImage& image);
    // Draws image_ scaled into painted_ for the current size at `ratio`.
    void paintScaled(qreal ratio);

    ImageFit fit_;
    BoundedImageOptions options_;
    State state_ = State::loading;
    Decode decode_;
    QImage image_;
    // image_ as drawn for paintedFor_ at paintedRatio_, its top left at paintedAt_ in device pixels.
    QImage painted_;
    QSize paintedFor_;
    qreal paintedRatio_ = 0;
    QPoint paintedAt_;
    QWidget* error_ = nullptr;
};
