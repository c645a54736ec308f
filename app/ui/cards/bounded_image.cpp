#include "ui/cards/bounded_image.h"

#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/images/image_reading.h"
#include "ui/shell/assets.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <map>

namespace {

struct Entry {
    SharedBytes::Weak buffer;
    std::weak_ptr<const QFuture<QImage>> image;
};

// Keyed by the buffer's address and the bound; an entry counts only while its weak references
// still lead to that very buffer and to a decode someone holds, so a reused address never finds
// another picture and a picture nobody shows is not kept.
std::map<std::pair<const void*, int>, Entry>& cache() {
    static auto* map = new std::map<std::pair<const void*, int>, Entry>();
    return *map;
}

int& started() {
    static int n = 0;
    return n;
}

}  // namespace

BoundedImage::Decode BoundedImage::decode(const SharedBytes& bytes, int cacheWidth) {
    auto& map = cache();
    for (auto it = map.begin(); it != map.end();)
        it = it->second.buffer.expired() || it->second.image.expired() ? map.erase(it) : std::next(it);
    const auto key = std::make_pair(bytes.identity(), cacheWidth);
    auto found = map.find(key);
    if (found != map.end() && found->second.buffer.lock().sameBuffer(bytes))
        if (Decode shared = found->second.image.lock()) return shared;
    ++started();
    // A stored deck's picture is read from its file, so the worker reads it too: the UI thread
    // neither waits for the disk nor checks the bytes. The worker holds the buffer only while it
    // decodes; the cache never keeps it alive.
    auto image = std::make_shared<const QFuture<QImage>>(
        runInBackground([bytes, cacheWidth] { return decodeImageBounded(bytes.bytes(), cacheWidth); }));
    map[key] = Entry{bytes.weak(), image};
    return image;
}

int BoundedImage::decodesStarted() { return started(); }

BoundedImage::BoundedImage(const SharedBytes& bytes, ImageFit fit, BoundedImageOptions options, QWidget* parent)
    : QWidget(parent), fit_(fit), options_(std::move(options)) {
    if (!options_.excludeFromSemantics) setAccessibleName(options_.semanticLabel);
    if (options_.width && options_.height) setFixedSize(*options_.width, *options_.height);
    else if (options_.height) setFixedHeight(*options_.height);
    else if (options_.width) setFixedWidth(*options_.width);
    if (!bytes) {
        finished(QImage());
        return;
    }
    showDecoded(bytes);
}

AsyncTask<void> BoundedImage::showDecoded(SharedBytes bytes) {
    decode_ = decode(bytes, std::max(1, options_.cacheWidth));
    const QFuture<QImage> decoding = *decode_;
    // Bytes that do not decode show the error instead of the picture.
    const QImage image = co_await answerOr(this, decoding, QImage());
    finished(image);
}

void BoundedImage::finished(const QImage& image) {
    if (!image.isNull()) {
        image_ = image;
        painted_ = QImage();
        state_ = State::shown;
        update();
    } else {
        state_ = State::failed;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (options_.errorBuilder) {
            error_ = options_.errorBuilder(this);
        } else {
            auto* label = new QLabel(QStringLiteral("Sliku nije moguće prikazati."), this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            error_ = label;
        }
        if (error_) layout->addWidget(error_);
    }
    emit ready();
}

QSize BoundedImage::sizeHint() const {
    if (error_) return error_->sizeHint();
    const int w = options_.width.value_or(image_.isNull() ? 0 : image_.width());
    const int h = options_.height.value_or(image_.isNull() ? 0 : image_.height());
    return QSize(w, h);
}

void BoundedImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture is scaled again for the new size on the next paint.
    painted_ = QImage();
    update();
}

void BoundedImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    if (painted_.isNull() || paintedFor_ != size() || paintedRatio_ != ratio) paintScaled(ratio);
    if (painted_.isNull()) return;
    // The scaled picture was drawn once for this size: a repaint (scrolling, a row shown again) is
    // a copy of its pixels, where smooth scaling on every exposure took milliseconds.
    QPainter p(this);
    p.drawImage(QPointF(paintedAt_) / ratio, painted_);
}

void BoundedImage::paintScaled(qreal ratio) {
    paintedFor_ = size();
    paintedRatio_ = ratio;
    painted_ = QImage();
    const QRectF box(rect());
    QRectF target;
    QRectF part(QPointF(0, 0), QSizeF(image_.size()));
    if (fit_ == ImageFit::contain) {
        target = Assets::fitRect(image_.size(), box);
    } else {
        // Cover: the picture fills the box and the overflow is cut off around the centre.
        const QSizeF source = image_.size();
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        part = QRectF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                      shown.height());
        target = box;
    }
    // Only the device pixels the picture touches are kept, placed at a whole device pixel, so the
    // copy lands on the very pixels (and edge coverage) a direct drawing would give.
    const QRect device = QRectF(target.topLeft() * ratio, target.size() * ratio).toAlignedRect();
    if (device.isEmpty()) return;
    QImage canvas(device.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    QPainter p(&canvas);
    p.translate(-QPointF(device.topLeft()) / ratio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (options_.cornerRadius <= 0) {
        p.drawImage(target, image_, part);
    } else {
        // The picture as a brush filling a rounded shape: edges stay smooth, which a clip would not.
        QTransform toTarget;
        toTarget.translate(target.x(), target.y());
        toTarget.scale(target.width() / part.width(), target.height() / part.height());
        toTarget.translate(-part.x(), -part.y());
        QBrush brush(image_);
        brush.setTransform(toTarget);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawRoundedRect(target, options_.cornerRadius, options_.cornerRadius);
    }
    p.end();
    painted_ = canvas;
    paintedAt_ = device.topLeft();
}
