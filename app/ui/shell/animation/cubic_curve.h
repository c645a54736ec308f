#pragma once

// A timing curve: the cubic Bézier from (0, 0) to (1, 1) through two control points, solved for x.
// Qt's preset cubic easing curves have other shapes, so the screens use these.
class CubicCurve {
public:
    constexpr CubicCurve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    // The curve's y at progress x; x is clamped to 0..1, and 0 and 1 map to themselves.
    double transform(double x) const;

    static const CubicCurve& easeInOut();     // (0.42, 0) (0.58, 1)
    static const CubicCurve& easeOutCubic();  // (0.215, 0.61) (0.355, 1)

private:
    double x1_, y1_, x2_, y2_;
};
