#pragma once

#include "ui/shell/animation/cubic_curve.h"

#include <QPointF>
#include <QSize>

// Where the card block stands while it moves: t is the motion's progress (0 to 1), exitDirection
// +1 or -1 while a card leaves to the right or left, 0 while one rises into place. The distances
// follow the window, not the page, so a card always leaves the screen entirely.
namespace StudyMotion {

constexpr int movementMs = 300;
constexpr int completionFadeMs = 250;
constexpr int answerInMs = 380;
constexpr int answerOutMs = 220;

// (0.55, 0.055) (0.675, 0.19): Qt's InCubic is another shape.
inline const CubicCurve& easeInCubic() {
    static const CubicCurve curve(0.55, 0.055, 0.675, 0.19);
    return curve;
}

inline QPointF cardOffset(double t, int exitDirection, QSize window) {
    if (exitDirection != 0) return {exitDirection * easeInCubic().transform(t) * (window.width() + 48), 0.0};
    return {0.0, (1 - CubicCurve::easeOutCubic().transform(t)) * window.height()};
}

}  // namespace StudyMotion
