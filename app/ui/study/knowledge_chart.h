#pragma once

#include "domain/knowledge_chart_data.h"
#include "domain/study_session.h"

#include <QWidget>

#include <memory>

class QLabel;

// For one deck: how many questions were not known on the first pass of each finished run, as a
// line over the runs under the title "Graf znanja". Shows the session; changes nothing.
class KnowledgeChart : public QWidget {
    Q_OBJECT
public:
    // `height` is the whole chart's height, title included; `compact` gives the smaller title.
    KnowledgeChart(const StudySession& session, double height, bool compact, QWidget* parent = nullptr);

    // Shows another session's runs (a rebuild: the plot repaints).
    void setSession(const StudySession& session);

    // The sentence after the axes in the screen-reader label.
    QString summary() const { return summary_; }
    std::shared_ptr<const KnowledgeChartData> data() const { return data_; }

private:
    void rebuild();

    StudySession session_;
    bool compact_;
    std::shared_ptr<const KnowledgeChartData> data_;
    QString summary_;
    QLabel* title_ = nullptr;
    QWidget* plot_ = nullptr;
    QLabel* message_ = nullptr;
};
