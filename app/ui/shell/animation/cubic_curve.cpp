/*
 * Finds the curve's y for a given x by halving the parameter range until the parameter's x
 * matches, then evaluating y there.
 */
#include "ui/shell/animation/cubic_curve.h"

#include <cmath>

namespace {
// One coordinate at parameter m, with the end points 0 and 1 built in: a = b = 0 at m = 0.5 gives
// 0.125.
double bezier(double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}
}  // namespace

double CubicCurve::transform(double x) const {
    // Negated so that NaN also gives 0.
    if (!(x > 0)) return 0.0;
    if (x >= 1) return 1.0;
    // Bisection on the parameter: x(m) is monotonic for control points with x in 0..1.
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        const double estimate = bezier(x1_, x2_, mid);
        if (std::abs(x - estimate) < 1e-12) return bezier(y1_, y2_, mid);
        if (estimate < x) lo = mid;
        else hi = mid;
    }
    return bezier(y1_, y2_, (lo + hi) / 2);
}

const CubicCurve& CubicCurve::easeInOut() {
    static const CubicCurve curve(0.42, 0.0, 0.58, 1.0);
    return curve;
}

const CubicCurve& CubicCurve::easeOutCubic() {
    static const CubicCurve curve(0.215, 0.61, 0.355, 1.0);
    return curve;
}
