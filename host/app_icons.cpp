#include "app_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace app_icons {

QByteArray programSvg() {
    // Two study cards, one turned, on a blue tile.
    return QByteArray(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="8" y="8" width="240" height="240" rx="48" fill="#2f6fd6"/>
  <rect x="52" y="58" width="132" height="96" rx="14" fill="#a9c6f5" transform="rotate(-12 118 106)"/>
  <rect x="72" y="92" width="132" height="96" rx="14" fill="#ffffff"/>
  <rect x="92" y="118" width="72" height="12" rx="6" fill="#2f6fd6"/>
  <rect x="92" y="142" width="92" height="10" rx="5" fill="#9bb3d9"/>
  <rect x="92" y="162" width="56" height="10" rx="5" fill="#9bb3d9"/>
</svg>
)svg");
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
    QSvgRenderer renderer(programSvg());
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace app_icons
