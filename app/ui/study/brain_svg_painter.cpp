/*
 * Paints the brain picture, scaled and centred in a given size: first the grey networks, then the
 * circles, each with its own pulse and colour swing. The networks come from a cached image where
 * the painter's transform allows it and are filled as paths otherwise. A circle's speed, phase and
 * colour target depend only on its index and the artwork, so at a fixed size only the clock's
 * value changes a moving frame. The targets and the cached image are shared by all painters.
 */
#include "ui/study/brain_svg_painter.h"

#include "ui/study/brain_artwork.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

struct Hsl {
    double h, s, l;
};

// The standard HSL model on channels from 0 to 1; an achromatic colour has hue and saturation 0.
Hsl toHsl(QRgb c) {
    const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d == 0) return {0, 0, l};
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // Adding 6 before the remainder keeps the hue from going negative: r 1, g 0, b 0.5 gives -0.5,
    // then 5.5, which is 330 degrees.
    if (mx == r) h = std::fmod((g - b) / d + 6, 6);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    return {h * 60, s, l};
}

QColor lerp(QRgb a, QRgb b, double t) {
    auto ch = [t](int x, int y) { return (x / 255.0) + ((y / 255.0) - (x / 255.0)) * t; };
    return QColor::fromRgbF(float(ch(qRed(a), qRed(b))), float(ch(qGreen(a), qGreen(b))), float(ch(qBlue(a), qBlue(b))),
                            float(ch(qAlpha(a), qAlpha(b))));
}

std::uint32_t hashStep(int i) { return 1664525u * std::uint32_t(i + 1) + 1013904223u; }

double clockValue(const QVariantAnimation* animation) { return animation ? animation->currentValue().toDouble() : 0.0; }

// The grey networks never move: they are rasterised once per scale and sub-pixel position and then
// copied onto each frame pixel for pixel. UI thread only, like every painter.
class ConnectionLayer {
public:
    // Draws the networks under `frame` (artwork units to logical pixels); false when the painter's
    // mapping is not a plain scale and shift, which the copy could not match.
    bool draw(QPainter& painter, const QTransform& frame) {
        if (frame.type() > QTransform::TxScale || painter.device() == nullptr || painter.viewTransformEnabled())
            return false;
        const double dpr = painter.device()->devicePixelRatioF();
        const QTransform device = frame * QTransform::fromScale(dpr, dpr);
        const QRectF area = device.mapRect(bounds());
        const QPoint origin(int(std::floor(area.left())), int(std::floor(area.top())));
        // Shift of the artwork's zero point within the image, whose corner is the whole pixel at
        // or before the area's corner. With dx at 10.25 and the area starting at 12.6, the origin
        // is 12 and fx is -1.75.
        const double fx = device.dx() - origin.x(), fy = device.dy() - origin.y();
        if (image_.isNull() || device.m11() != m11_ || device.m22() != m22_ || fx != fx_ || fy != fy_) {
            const QSize size(int(std::ceil(area.right())) - origin.x() + 1,
                             int(std::ceil(area.bottom())) - origin.y() + 1);
            // Above 16 million pixels (4000 by 4000 still passes) the image would take more than
            // 64 MB at four bytes a pixel; the caller then fills the paths itself, and the old
            // image stays.
            if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > 16'000'000)
                return false;
            image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image_.fill(Qt::transparent);
            QPainter p(&image_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setTransform(QTransform(device.m11(), 0, 0, device.m22(), fx, fy));
            for (const auto& connection : brainConnections())
                p.fillPath(connection.path(), QColor::fromRgba(connection.color()));
            p.end();
            // Set only after painting, so that the painter above worked in device pixels; from
            // here on the image draws at its size divided by dpr.
            image_.setDevicePixelRatio(dpr);
            m11_ = device.m11();
            m22_ = device.m22();
            fx_ = fx;
            fy_ = fy;
        }
        painter.save();
        // The scale and shift already went into the image. With the transform reset, the painter's
        // units are logical pixels, so origin / dpr lands on the device pixel origin.
        painter.resetTransform();
        painter.drawImage(QPointF(origin.x() / dpr, origin.y() / dpr), image_);
        painter.restore();
        return true;
    }

private:
    static const QRectF& bounds() {
        static const QRectF all = [] {
            QRectF r;
            for (const auto& connection : brainConnections()) r |= connection.path().controlPointRect();
            return r.adjusted(-1, -1, 1, 1);
        }();
        return all;
    }

    QImage image_;
    double m11_ = 0, m22_ = 0, fx_ = 0, fy_ = 0;
};

// One layer holds one image, so pictures of different scales painted in turn make it rasterise
// again each time.
ConnectionLayer& connectionLayer() {
    static ConnectionLayer layer;
    return layer;
}

}  // namespace

double BrainSvgPainter::hueDistance(double a, double b) {
    // Hues lie on a circle: 350 and 10 differ by 340 one way and by 20 the other, and 20 is
    // returned.
    const double d = std::abs(a - b);
    return std::min(d, 360 - d);
}

// Gives a whole number of pulses, 8 to 17, per clock round; being whole, it lets the pulse join up
// without a jump when the clock goes from 1 back to 0.
int BrainSvgPainter::pulseSpeed(int i) {
    const std::uint32_t h = hashStep(i);
    return 8 + int((h ^ (h >> 16)) % 10u);
}

double BrainSvgPainter::pulsePhase(int i) {
    const std::uint32_t h = hashStep(i);
    return double((1103515245u * h + 12345u) % 65536u) / 65536.0;
}

// Holds for each circle, at the same index, the most different colour among the artwork colours
// similar to its own; the circle swings between the two. It is worked out once, in two passes: the
// distinct colours first, then a search per circle.
const std::vector<QRgb>& BrainSvgPainter::colorTargets() {
    static const std::vector<QRgb> targets = [] {
        const auto& circles = brainCircles();
        std::vector<QRgb> distinct;
        for (const auto& c : circles)
            if (std::find(distinct.begin(), distinct.end(), c.color()) == distinct.end()) distinct.push_back(c.color());
        std::vector<QRgb> list;
        list.reserve(circles.size());
        for (const auto& c : circles) {
            const QRgb own = c.color();
            const Hsl o = toHsl(own);
            // A near-grey has no dependable hue to compare, so it keeps its own colour and does
            // not swing.
            if (o.s < 0.15) {
                list.push_back(own);
                continue;
            }
            auto difference = [own](QRgb x) {
                return std::abs(qRed(x) / 255.0 - qRed(own) / 255.0) +
                       std::abs(qGreen(x) / 255.0 - qGreen(own) / 255.0) +
                       std::abs(qBlue(x) / 255.0 - qBlue(own) / 255.0);
            };
            QRgb best = own;
            double bestDifference = -1;
            for (const QRgb candidate : distinct) {
                const Hsl h = toHsl(candidate);
                const bool similar = candidate == own || (h.s >= 0.15 && hueDistance(h.h, o.h) <= 18 &&
                                                          std::abs(h.s - o.s) <= 0.3 && std::abs(h.l - o.l) <= 0.16);
                // Strictly larger (beyond rounding): equal differences keep the order of first occurrence.
                if (similar && difference(candidate) > bestDifference + 1e-12) {
                    best = candidate;
                    bestDifference = difference(candidate);
                }
            }
            list.push_back(best);
        }
        return list;
    }();
    return targets;
}

QColor BrainSvgPainter::circleColor(int i, double t) {
    const auto& circle = brainCircles()[std::size_t(i)];
    const QRgb own = circle.color();
    const QRgb target = colorTargets()[std::size_t(i)];
    if (target == own) return QColor::fromRgba(own);
    const QPointF c = circle.center();
    // The bracket counts turns: the position adds up to about 0.35 at the far corner, so
    // neighbours swing slightly apart, and the clock adds 3 whole turns for even i and 4 for odd
    // i, which closes the loop. At theta 0 the weight is 0 (own colour), half a turn later it is 1
    // (target).
    const double theta = 2 * std::numbers::pi *
                         (c.x() / BrainArtwork::frameWidth * 0.2 + c.y() / BrainArtwork::frameHeight * 0.15 +
                          ((i & 1) + 3) * std::fmod(t, 1.0));
    return lerp(own, target, 0.5 - 0.5 * std::cos(theta));
}

double BrainSvgPainter::scaleFor(QSizeF size) { return std::min(size.width() / fitWidth, size.height() / fitHeight); }

QPointF BrainSvgPainter::offsetFor(QSizeF size) {
    const double s = scaleFor(size);
    return QPointF((size.width() - BrainArtwork::frameWidth * s) / 2,
                   (size.height() - BrainArtwork::frameHeight * s) / 2);
}

void BrainSvgPainter::paint(QPainter& painter, QSizeF size) const {
    if (!(size.width() > 0) || !(size.height() > 0)) return;
    const double s = scaleFor(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QTransform base = painter.worldTransform();
    painter.translate(offsetFor(size));
    painter.scale(s, s);
    // Only where no world transform other than a shift is set: the copy lands on device pixels.
    if (base.type() > QTransform::TxTranslate || !connectionLayer().draw(painter, painter.worldTransform()))
        for (const auto& connection : brainConnections())
            painter.fillPath(connection.path(), QColor::fromRgba(connection.color()));

    const double t = clockValue(animation_);
    const auto& circles = brainCircles();
    // Each circle grows about its own centre; setting the transform directly is the same as saving,
    // translating to the centre, scaling, translating back and restoring, without copying the
    // painter's whole state 233 times a frame.
    const QTransform frame = painter.transform();
    for (int i = 0; i < int(circles.size()); ++i) {
        const auto& circle = circles[std::size_t(i)];
        if (!animate_) {
            painter.fillPath(circle.path(), QColor::fromRgba(circle.color()));
            continue;
        }
        const double p = 1 + 0.5 * std::sin(2 * std::numbers::pi * (pulseSpeed(i) * std::fmod(t, 1.0) + pulsePhase(i)));
        const QPointF c = circle.center();
        // The factor p runs from 0.5 to 1.5. With p 1.5 and a centre at x 100 the shift is -50, so
        // 100 maps to 150 - 50 = 100: the centre stays put.
        painter.setTransform(QTransform(p, 0, 0, p, c.x() * (1 - p), c.y() * (1 - p)) * frame);
        painter.fillPath(circle.path(), circleColor(i, t));
    }
    painter.setTransform(frame);
    painter.restore();
}

// Compares the clock object and the flag, not the clock's value, so a tick alone does not count as
// a change here.
bool BrainSvgPainter::shouldRepaint(const BrainSvgPainter& previous) const {
    return previous.animation_ != animation_ || previous.animate_ != animate_;
}
