#pragma once

#include "domain/study_run.h"

#include <QList>
#include <QPointF>

#include <optional>
#include <vector>

// What the knowledge chart draws: the finished runs of a deck and the height of its value axis.
class KnowledgeChartData {
public:
    KnowledgeChartData(QList<StudyRun> runs, int total);

    const QList<StudyRun>& runs() const { return runs_; }
    // The largest of the deck's card count, 1 and every run's card count.
    int maxY() const { return maxY_; }

    // One entry per run in unit coordinates (x across the runs, y the share of cards not known on
    // the first pass); none for a run whose count was not recorded.
    std::vector<std::optional<QPointF>> points() const;

private:
    QList<StudyRun> runs_;
    int maxY_;
};
