#pragma once

#include <QPointF>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

// One body of the celebration's tree. Times are growth progress from 0 to 1.
struct NeuronNode {
    QPointF position;   // unit coordinates of the canvas
    double radius;      // share of the canvas's shortest side
    double linkStart;   // the link from the parent starts to grow
    double arrival;     // the link reaches this node; its body starts to grow
    double fullSizeAt;  // the body is full grown
    QRgb color;
    std::optional<int> parent;  // index in the same list; none for the root

    bool operator==(const NeuronNode&) const = default;
};

// The edge the tree grows from.
enum class NeuronDirection { bottomToTop, topToBottom, leftToRight, rightToLeft };
QString toString(NeuronDirection direction);

// The artwork's chromatic circle colours in their first order, and the same moved 35 % toward white.
const std::vector<QRgb>& neuronPalette();
const std::vector<QRgb>& neuronSoftPalette();

// A tree of 21 nodes for the seed; the same seed always gives the same tree.
std::vector<NeuronNode> generateNeurons(std::int64_t seed);
// Maps a position of a tree growing from the bottom onto the given direction.
QPointF orientNeuron(QPointF position, NeuronDirection direction);
// The growth triangle: 0 at 0, 1 at 0.5, 0 at 1.
double neuronGrowthAt(double x);
