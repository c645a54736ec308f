#pragma once

#include "ui/study/neuron_tree.h"

#include <QSizeF>

#include <memory>

class QPainter;

// Paints the celebration's tree at one moment: links growing from parent to child, then bodies
// growing from their centre; retracting, both vanish in the order they grew.
class NeuronGrowthPainter {
public:
    NeuronGrowthPainter(std::shared_ptr<const std::vector<NeuronNode>> nodes, double progress, bool retracting)
        : nodes_(std::move(nodes)), progress_(progress), retracting_(retracting) {}

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const NeuronGrowthPainter& previous) const;

    double progress() const { return progress_; }
    bool retracting() const { return retracting_; }
    const std::shared_ptr<const std::vector<NeuronNode>>& nodes() const { return nodes_; }

private:
    std::shared_ptr<const std::vector<NeuronNode>> nodes_;
    double progress_;
    bool retracting_;
};
