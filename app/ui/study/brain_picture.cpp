#include "ui/study/brain_picture.h"

#include "ui/shell/assets.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>

BrainPicture::BrainPicture(QVariantAnimation* motion, bool animate, QWidget* parent)
    : QWidget(parent), motion_(motion), animate_(animate) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrainPicture::setAnimate(bool animate) {
    if (animate == animate_) return;
    animate_ = animate;
    update();
}

QSize BrainPicture::sizeHint() const {
    return QSize(std::min(maximumWidth(), 4096), height());
}

QRectF BrainPicture::pictureRect() const {
    return Assets::fitRect(QSizeF(aspect, 1.0), QRectF(rect()));
}

void BrainPicture::paintEvent(QPaintEvent*) {
    const QRectF target = pictureRect();
    if (target.isEmpty()) return;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::lround(target.width() * dpr)), int(std::lround(target.height() * dpr)));
    // The vector picture is rendered once per size; painting is then a copy.
    if (cache_.size() != pixels) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        QSvgRenderer(QStringLiteral(":/assets/images/brain.svg")).render(&ip, QRectF(QPointF(), QSizeF(pixels)));
        ip.end();
        cache_ = QPixmap::fromImage(image);
    }
    QPainter p(this);
    p.drawPixmap(target, cache_, QRectF(cache_.rect()));
}
