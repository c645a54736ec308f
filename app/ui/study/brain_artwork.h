#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRgb>

#include <optional>
#include <vector>

// One filled shape of the brain artwork, in frame units (761.41 by 623.67, y downward).
class BrainVectorPart {
public:
    BrainVectorPart(QPainterPath path, QRgb color) : path_(std::move(path)), color_(color) {}

    const QPainterPath& path() const { return path_; }
    QRgb color() const { return color_; }
    // Centre of the path's bounds, computed once.
    QPointF center() const;

private:
    QPainterPath path_;
    QRgb color_;
    mutable std::optional<QPointF> center_;
};

namespace BrainArtwork {
constexpr double frameWidth = 761.41;
constexpr double frameHeight = 623.67;
}  // namespace BrainArtwork

// The neuron bodies, in their fixed order (the order sets each one's pulse and colour swing).
const std::vector<BrainVectorPart>& brainCircles();
// The two grey networks drawn under the circles.
const std::vector<BrainVectorPart>& brainConnections();
