#pragma once

#include "domain/knowledge_chart_data.h"

#include <QList>
#include <QSizeF>

#include <memory>

class QPainter;

// Paints the plot of the knowledge chart: axes, grid, labels, the line of the runs and their dots.
class KnowledgeChartPainter {
public:
    KnowledgeChartPainter(std::shared_ptr<const KnowledgeChartData> data, double textScale,
                          Qt::LayoutDirection direction = Qt::LeftToRight)
        : data_(std::move(data)), textScale_(textScale), direction_(direction) {}

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const KnowledgeChartPainter& previous) const;

    const std::shared_ptr<const KnowledgeChartData>& data() const { return data_; }

    // The values with a grid line and label: 0, half and the top, without repeats.
    static QList<int> gridValues(int maxY);
    // The runs (from 0) whose number is written under the axis.
    static QList<qsizetype> tickIndexes(qsizetype runs);
    // Dots shrink when there are many runs.
    static double dotRadius(std::size_t points);

private:
    std::shared_ptr<const KnowledgeChartData> data_;
    double textScale_;
    Qt::LayoutDirection direction_;
};
