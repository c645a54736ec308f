#include "ui/study/brain_picture.h"

#include "ui/study/brain_artwork.h"
#include "ui/study/brain_svg_painter.h"

#include <QPainter>
#include <QVariantAnimation>

BrainPicture::BrainPicture(QVariantAnimation* motion, bool animate, QWidget* parent)
    : QWidget(parent), motion_(motion), animate_(animate) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Painted on its own: each tick repaints this widget alone, nothing around it is rebuilt.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (motion_) connect(motion_, &QVariantAnimation::valueChanged, this, &BrainPicture::tick);
}

void BrainPicture::tick() {
    if (!animate_ || !motion_) return;
    const int now = motion_->currentTime();
    // A clock set back (started again) repaints at once.
    if (shownMs_ >= 0 && now >= shownMs_ && now - shownMs_ < frameMs) return;
    shownMs_ = now;
    // Only the artwork moves: what lies around it is not painted again. A pulsing circle at the
    // frame's edge reaches into the free band the fit leaves around it.
    const double band = (BrainSvgPainter::fitWidth - BrainArtwork::frameWidth) / 2 * BrainSvgPainter::scaleFor(size());
    update(pictureRect().adjusted(-band, -band, band, band).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void BrainPicture::setAnimate(bool animate) {
    if (animate == animate_) return;
    animate_ = animate;
    shownMs_ = -1;
    update();
}

QSize BrainPicture::sizeHint() const { return QSize(std::min(maximumWidth(), 4096), height()); }

QRectF BrainPicture::pictureRect() const {
    const QSizeF size = this->size();
    const double s = BrainSvgPainter::scaleFor(size);
    return QRectF(BrainSvgPainter::offsetFor(size),
                  QSizeF(BrainArtwork::frameWidth * s, BrainArtwork::frameHeight * s));
}

void BrainPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrainSvgPainter(motion_, animate_).paint(p, QSizeF(size()));
}
