#pragma once

#include <QRect>
#include <QRectF>

#include <cmath>

// A box of fractional edges on whole pixels, each edge rounded by itself: boxes laid side by side
// keep their gaps, and the last one ends exactly where its row does (rounding the position and the
// size apart can push it a pixel past its parent).
inline QRect snapToPixels(const QRectF& box) {
    const int left = int(std::lround(box.left()));
    const int top = int(std::lround(box.top()));
    const int right = int(std::lround(box.left() + box.width()));
    const int bottom = int(std::lround(box.top() + box.height()));
    return QRect(left, top, right - left, bottom - top);
}
