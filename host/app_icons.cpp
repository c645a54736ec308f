#include "app_icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// The picture's box when fitted whole and centred into a square of `edge`.
QRectF fittedBox(QSize picture, int edge) {
    if (picture.isEmpty()) return QRectF(0, 0, edge, edge);
    const double scale = std::min(double(edge) / picture.width(), double(edge) / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(QPointF((edge - size.width()) / 2, (edge - size.height()) / 2), size);
}

}  // namespace

namespace app_icons {

QByteArray brandMarkPng() {
    QFile file(QStringLiteral(":/brand/logo_clean.png"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray programSvg() {
    // The brand mark the screens show, whole and centred on a square (the desktop's icon files are
    // looked up as SVG in the scalable folder, so the picture goes in as it is).
    const QImage mark = QImage::fromData(brandMarkPng(), "PNG");
    const QRectF box = fittedBox(mark.size(), 256);
    return QByteArray(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="256" height="256" viewBox="0 0 256 256">
  <image x=")svg") +
           QByteArray::number(box.x(), 'f', 2) + "\" y=\"" + QByteArray::number(box.y(), 'f', 2) + "\" width=\"" +
           QByteArray::number(box.width(), 'f', 2) + "\" height=\"" + QByteArray::number(box.height(), 'f', 2) +
           "\" xlink:href=\"data:image/png;base64," + brandMarkPng().toBase64() + "\"/>\n</svg>\n";
}

QByteArray documentSvg() {
    // A sheet with a folded corner carrying one card.
    return QByteArray(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <path d="M52 16 H164 L212 64 V232 a8 8 0 0 1 -8 8 H52 a8 8 0 0 1 -8 -8 V24 a8 8 0 0 1 8 -8 Z" fill="#ffffff" stroke="#7d8fae" stroke-width="6"/>
  <path d="M164 16 V56 a8 8 0 0 0 8 8 H212" fill="#dfe7f5" stroke="#7d8fae" stroke-width="6" stroke-linejoin="round"/>
  <rect x="72" y="104" width="112" height="80" rx="12" fill="#2f6fd6"/>
  <rect x="90" y="126" width="60" height="10" rx="5" fill="#ffffff"/>
  <rect x="90" y="148" width="76" height="8" rx="4" fill="#a9c6f5"/>
</svg>
)svg");
}

QByteArray packSvg() {
    // A stack of three cards: a whole area of decks.
    return QByteArray(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="56" y="40" width="160" height="112" rx="16" fill="#f2b441" stroke="#b07a12" stroke-width="6"/>
  <rect x="44" y="76" width="160" height="112" rx="16" fill="#f7cf7c" stroke="#b07a12" stroke-width="6"/>
  <rect x="32" y="112" width="160" height="112" rx="16" fill="#ffffff" stroke="#b07a12" stroke-width="6"/>
  <rect x="56" y="142" width="84" height="12" rx="6" fill="#2f6fd6"/>
  <rect x="56" y="166" width="108" height="10" rx="5" fill="#9bb3d9"/>
  <rect x="56" y="186" width="64" height="10" rx="5" fill="#9bb3d9"/>
</svg>
)svg");
}

QIcon programIcon() {
    const QImage mark = QImage::fromData(brandMarkPng(), "PNG");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Scaled down by area, not by a painter's bilinear sampling, so small sizes stay crisp.
        const QSize fitted = mark.size().scaled(size, size, Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.drawImage(QPoint((size - fitted.width()) / 2, (size - fitted.height()) / 2),
                          mark.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace app_icons
