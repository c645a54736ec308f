/*
 * Turns the artwork's plain number records into painter paths, once, on the first use of each
 * list. Both lists are function-local statics handed out by reference, so callers share the same
 * parts, including the centre each part caches. They keep the order of the records.
 */
#include "ui/study/brain_artwork.h"

#include "ui/study/brain_artwork_data.h"

QPointF BrainVectorPart::center() const {
    if (!center_) center_ = path_.boundingRect().center();
    return *center_;
}

namespace {

QPainterPath circlePath(const BrainArtworkData::CircleRecord& record) {
    const double* v = record.values;
    QPainterPath path;
    if (record.oval) {
        path.addEllipse(QPointF(v[0], v[1]), v[2], v[2]);
        return path;
    }
    path.moveTo(v[0], v[1]);
    // Four curves of six numbers follow the move point: i takes 2, 8, 14 and 20, and the last
    // curve ends at v[25].
    for (int i = 2; i < 26; i += 6) path.cubicTo(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5]);
    path.closeSubpath();
    return path;
}

QPainterPath connectionPath(const BrainArtworkData::Connection& connection) {
    QPainterPath path;
    // With the winding rule, overlapping subpaths that run the same way stay filled; Qt's default
    // odd-even rule would leave holes there.
    path.setFillRule(Qt::WindingFill);
    const double* c = connection.coords;
    for (const char* op = connection.ops; *op; ++op) {
        switch (*op) {
        case 'M':
            path.moveTo(c[0], c[1]);
            c += 2;
            break;
        case 'L':
            path.lineTo(c[0], c[1]);
            c += 2;
            break;
        case 'C':
            path.cubicTo(c[0], c[1], c[2], c[3], c[4], c[5]);
            c += 6;
            break;
        case 'Z': path.closeSubpath(); break;
        }
    }
    // The letters must have used up exactly the stored numbers: two for M and L, six for C, none
    // for Z.
    Q_ASSERT(c == connection.coords + connection.coordCount);
    return path;
}

}  // namespace

const std::vector<BrainVectorPart>& brainCircles() {
    static const std::vector<BrainVectorPart> circles = [] {
        std::vector<BrainVectorPart> list;
        list.reserve(BrainArtworkData::circleCount);
        for (const auto& record : BrainArtworkData::circles) list.emplace_back(circlePath(record), record.color);
        return list;
    }();
    return circles;
}

const std::vector<BrainVectorPart>& brainConnections() {
    static const std::vector<BrainVectorPart> connections = [] {
        std::vector<BrainVectorPart> list;
        for (const auto& connection : BrainArtworkData::connections)
            list.emplace_back(connectionPath(connection), BrainArtworkData::connectionColor);
        return list;
    }();
    return connections;
}
