/*
 * Paints a picture in a box whose height the owner fixes and whose width the layout decides. The
 * target rectangle is worked out again at each paint from the picture's pixel size and the
 * widget's current rect, so a resize needs no extra bookkeeping.
 */
#include "ui/shell/axol_mascot.h"

#include "ui/shell/assets.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

AxolMascot::AxolMascot(const QString& asset, double height, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), asset_(asset), height_(height), alignment_(alignment) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(std::max(0, int(std::lround(height_))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AxolMascot::setBoxHeight(double height) {
    height_ = height;
    setFixedHeight(std::max(0, int(std::lround(height_))));
    updateGeometry();
    update();
}

QSize AxolMascot::sizeHint() const { return QSize(int(std::lround(height_ * aspect)), int(std::lround(height_))); }

QRectF AxolMascot::pictureRect() const {
    // An asset without a valid size falls back to the nominal aspect, so the rectangle still has a
    // shape.
    const QSize source = Assets::imageSize(asset_);
    return Assets::fitRect(source.isValid() ? QSizeF(source) : QSizeF(aspect, 1.0), QRectF(rect()), alignment_);
}

void AxolMascot::paintEvent(QPaintEvent*) {
    const QRectF target = pictureRect();
    if (target.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pm = Assets::fitted(asset_, target.size().toSize(), devicePixelRatioF());
    p.drawPixmap(target, pm, QRectF(pm.rect()));
}

// At w = 1000 this leaves 776, so g = 64, k is capped at 230 and the width is min(446.9, 427.2) =
// 427.2, the height 307.8. A width of 0, as for a null context, gives an empty size.
QSizeF pageMascotSize(double w) {
    if (w >= 1000) w -= 224;
    const double g = w >= 600 ? 64 : 40;
    const double k = std::min(0.6 * (w - g - 16), 230.0);
    const double width = std::max(0.0, std::min(k * 1.4 * 680.0 / 490.0, 0.6 * (w - g)));
    return QSizeF(width, width * 490.0 / 680.0);
}

QSizeF pageMascotSize(const QWidget* context) {
    return pageMascotSize(context && context->window() ? context->window()->width() : 0);
}
