/*
 * Places a deck's runs on a chart in unit coordinates, using one axis height worked out at
 * construction and never below 1, so points can divide by it.
 */
#include "domain/knowledge_chart_data.h"

#include <algorithm>

KnowledgeChartData::KnowledgeChartData(QList<StudyRun> runs, int total)
    : runs_(std::move(runs)), maxY_(std::max(total, 1)) {
    for (const StudyRun& run : runs_) maxY_ = std::max(maxY_, run.total());
}

std::vector<std::optional<QPointF>> KnowledgeChartData::points() const {
    std::vector<std::optional<QPointF>> points;
    const qsizetype n = runs_.size();
    points.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const std::optional<int> count = runs_[i].unknownQuestions();
        if (!count) {
            points.emplace_back();
            continue;
        }
        // A lone run sits in the middle, where n - 1 would be zero; three runs get 0, 0.5 and 1.
        const double x = n == 1 ? 0.5 : double(i) / double(n - 1);
        points.emplace_back(QPointF(x, double(*count) / maxY_));
    }
    return points;
}
