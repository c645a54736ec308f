/*
 * Draws the links first and the neuron bodies over them, so that bodies cover the link ends. Node
 * positions are fractions of the canvas, while radii and line width scale with its shorter side,
 * which keeps bodies round on any shape of canvas.
 */
#include "ui/study/neuron_growth_painter.h"

#include "ui/shell/animation/cubic_curve.h"

#include <QPainter>

#include <algorithm>

void NeuronGrowthPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width(), h = size.height();
    // Written as !(w > 0) so that NaN is refused as well.
    if (!(w > 0) || !(h > 0) || !nodes_) return;
    const double S = std::min(w, h);
    // Progress falls from 1 to 0 while retracting, so flipping it gives a time that again runs
    // from 0 to 1: progress 0.25 becomes 0.75.
    const double a = retracting_ ? 1 - progress_ : progress_;
    const auto& nodes = *nodes_;
    auto point = [&](const NeuronNode& n) { return QPointF(n.position.x() * w, n.position.y() * h); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, w, h));
    painter.setPen(QPen(QColor::fromRgba(0xFFB9BCBC), 0.0065 * S, Qt::SolidLine, Qt::RoundCap));
    for (const auto& node : nodes) {
        if (!node.parent) continue;
        // Share of the link covered so far: from 0.2 to 0.3, time 0.25 gives 0.5. It needs arrival
        // later than linkStart, which generateNeurons() ensures.
        const double c = std::clamp((a - node.linkStart) / (node.arrival - node.linkStart), 0.0, 1.0);
        const QPointF p0 = point(nodes[std::size_t(*node.parent)]);
        const QPointF p1 = point(node);
        const QPointF tip = p0 + (p1 - p0) * CubicCurve::easeInOut().transform(c);
        if (!retracting_ && c > 0) painter.drawLine(p0, tip);
        // The part already passed by the tip is gone, so the link shortens from the parent's end
        // toward the child.
        if (retracting_ && c < 1) painter.drawLine(tip, p1);
    }
    painter.setPen(Qt::NoPen);
    for (const auto& node : nodes) {
        const double span = node.fullSizeAt - node.arrival;
        // A body starts when its link arrives. With no growing time it jumps to full size instead
        // of dividing by 0.
        const double c = span > 0 ? std::clamp((a - node.arrival) / span, 0.0, 1.0) : (a >= node.arrival ? 1.0 : 0.0);
        const double eased = CubicCurve::easeOutCubic().transform(c);
        const double scale = retracting_ ? 1 - eased : eased;
        if (scale <= 0) continue;
        painter.setBrush(QColor::fromRgba(node.color));
        painter.drawEllipse(point(node), node.radius * S * scale, node.radius * S * scale);
    }
    painter.restore();
}

bool NeuronGrowthPainter::shouldRepaint(const NeuronGrowthPainter& previous) const {
    return previous.nodes_ != nodes_ || previous.progress_ != progress_ || previous.retracting_ != retracting_;
}
