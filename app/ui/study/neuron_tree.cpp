/*
 * Builds the random tree that the celebration draws. Colours come from the brain artwork, first
 * filtered and then softened; generateNeurons() lays out a root and five layers growing upward,
 * links each node to one in the layer before, and finally scales the times and turns the tree.
 * Random choices there come from one seeded generator, so adding or reordering draws changes the
 * tree a seed gives.
 */
#include "ui/study/neuron_tree.h"

#include "domain/seeded_random.h"
#include "ui/study/brain_artwork.h"

#include <algorithm>
#include <cmath>

QString toString(NeuronDirection direction) {
    switch (direction) {
    case NeuronDirection::bottomToTop: return QStringLiteral("NeuronDirection.bottomToTop");
    case NeuronDirection::topToBottom: return QStringLiteral("NeuronDirection.topToBottom");
    case NeuronDirection::leftToRight: return QStringLiteral("NeuronDirection.leftToRight");
    case NeuronDirection::rightToLeft: return QStringLiteral("NeuronDirection.rightToLeft");
    }
    return {};
}

const std::vector<QRgb>& neuronPalette() {
    static const std::vector<QRgb> palette = [] {
        std::vector<QRgb> list;
        for (const auto& circle : brainCircles()) {
            const QRgb c = circle.color();
            // Repeats are skipped and the artwork's order is kept, as the generator picks colours
            // by index.
            if (std::find(list.begin(), list.end(), c) != list.end()) continue;
            const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
            // A small spread between channels means a greyish colour, which is left out: (200,
            // 160, 120) has 80 / 255 = 0.31 and stays.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 0.12) list.push_back(c);
        }
        return list;
    }();
    return palette;
}

const std::vector<QRgb>& neuronSoftPalette() {
    static const std::vector<QRgb> palette = [] {
        std::vector<QRgb> list;
        for (const QRgb c : neuronPalette()) {
            // Moves a channel 35 % of the way to 255: 100 becomes 154, and 255 stays. Alpha is
            // treated alike.
            auto soften = [](int v) { return int(std::lround((v / 255.0 + 0.35 * (1 - v / 255.0)) * 255)); };
            list.push_back(qRgba(soften(qRed(c)), soften(qGreen(c)), soften(qBlue(c)), soften(qAlpha(c))));
        }
        return list;
    }();
    return palette;
}

// A triangle: 0 and 1 give 0, 0.5 gives 1, 0.25 and 0.75 give 0.5.
double neuronGrowthAt(double x) {
    const double clamped = std::clamp(x, 0.0, 1.0);
    return std::clamp(1 - std::abs(2 * clamped - 1), 0.0, 1.0);
}

// Input grows from the bottom edge. A root at (0.5, 0.97) moves to (0.5, 0.03) for topToBottom,
// (0.03, 0.5) for leftToRight and (0.97, 0.5) for rightToLeft.
QPointF orientNeuron(QPointF p, NeuronDirection direction) {
    switch (direction) {
    case NeuronDirection::bottomToTop: return p;
    case NeuronDirection::topToBottom: return QPointF(p.x(), 1 - p.y());
    case NeuronDirection::leftToRight: return QPointF(1 - p.y(), p.x());
    case NeuronDirection::rightToLeft: return QPointF(p.y(), p.x());
    }
    return p;
}

std::vector<NeuronNode> generateNeurons(std::int64_t seed) {
    SeededRandom random(seed);
    const auto& palette = neuronSoftPalette();
    const int P = int(palette.size());

    const auto direction = NeuronDirection(random.below(4));
    std::vector<NeuronNode> nodes;
    {
        const double x = 0.35 + 0.45 * random.uniform();
        const double radius = (random.uniform() + 0.5) * 0.105;
        const QRgb color = palette[std::size_t(random.below(P))];
        nodes.push_back(NeuronNode{QPointF(x, 0.97), radius, 0, 0, 0.08, color, std::nullopt});
    }

    int sizes[] = {3, 3, 4, 5, 5};
    // Shuffles the layer sizes in place. They add up to 20, so with the root a tree has 21 nodes.
    for (int k = 5; k >= 2; --k) std::swap(sizes[k - 1], sizes[random.below(k)]);

    std::vector<int> previous = {0};
    for (int i = 0; i < 5; ++i) {
        const int n = sizes[i];
        std::vector<int> current;
        for (int j = 0; j < n; ++j) {
            // Spreads the layer evenly over the width with a shift of up to 0.14 either way; with
            // n = 3 the middle node lies at 0.36 to 0.64. Sizes are at least 3, so n - 1 is not 0.
            // Outer nodes may pass the canvas edge, where the painter clips them.
            const double x = double(j) / (n - 1) + (random.uniform() - 0.5) * 0.28;
            const double y = 0.8 - 0.2 * i + (random.uniform() - 0.5) * 0.16;
            std::vector<int> sorted = previous;
            auto distance = [&](int index) {
                const QPointF d = nodes[std::size_t(index)].position - QPointF(x, y);
                return d.x() * d.x() + d.y() * d.y();
            };
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return distance(a) < distance(b); });
            int parent = sorted.front();
            // Usually the nearest node is the parent; in about a fifth of cases one of the two
            // nearest is drawn. The first layer has just the root to choose from, hence the min.
            if (random.uniform() >= 0.8) parent = sorted[std::size_t(random.below(std::min(2, int(sorted.size()))))];
            // A link waits until its parent is full size, then takes at least 0.08, so arrival
            // stays later than linkStart.
            const double linkStart = nodes[std::size_t(parent)].fullSizeAt + 0.01 + 0.025 * random.uniform();
            const double arrival = linkStart + 0.08 + 0.045 * random.uniform();
            current.push_back(int(nodes.size()));
            // Squaring favours small bodies: a draw of 0.5 counts as 0.25.
            const double s = std::pow(random.uniform(), 2);
            const double radius = (0.035 + 0.08 * s) * (random.uniform() + 0.5);
            const QRgb color = palette[std::size_t(random.below(P))];
            nodes.push_back(NeuronNode{QPointF(x, y), radius, linkStart, arrival, arrival + 0.06, color, parent});
        }
        previous = current;
    }

    // Scales the times so the last body is full at 0.88, leaving the whole tree standing for the
    // rest of the growth. With T = 1.1, a time of 0.55 becomes 0.44. The root's 0.08 keeps T above
    // 0.
    double T = 0;
    for (const auto& node : nodes) T = std::max(T, node.fullSizeAt);
    for (auto& node : nodes) {
        node.position = orientNeuron(node.position, direction);
        node.linkStart = node.linkStart / T * 0.88;
        node.arrival = node.arrival / T * 0.88;
        node.fullSizeAt = node.fullSizeAt / T * 0.88;
    }
    return nodes;
}
