#pragma once

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QVariantAnimation>

#include <vector>

class QPainter;

// Draws the brain artwork scaled to fit its canvas and centred. While `animate` holds, each circle
// pulses at its own speed and phase and most drift toward a similar colour of the artwork and back,
// driven by a repeating clock running from 0 to 1.
class BrainSvgPainter {
public:
    static constexpr double fitWidth = 809.41;  // the frame with 24 units free on every side
    static constexpr double fitHeight = 671.67;

    BrainSvgPainter(QVariantAnimation* animation, bool animate) : animation_(animation), animate_(animate) {}

    QVariantAnimation* animation() const { return animation_; }
    bool animate() const { return animate_; }

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const BrainSvgPainter& previous) const;

    // The artwork's scale and top-left offset on a canvas of that size.
    static double scaleFor(QSizeF size);
    static QPointF offsetFor(QSizeF size);

    // The colour of circle i at clock value t.
    static QColor circleColor(int i, double t);
    // The colour each circle drifts toward, in circle order.
    static const std::vector<QRgb>& colorTargets();
    // Pulses per clock cycle (8 to 17) and the starting phase (0 to 65535/65536) of circle i.
    static int pulseSpeed(int i);
    static double pulsePhase(int i);
    // Distance of two hues in degrees on the colour circle, 0 to 180.
    static double hueDistance(double a, double b);

private:
    QPointer<QVariantAnimation> animation_;
    bool animate_;
};
