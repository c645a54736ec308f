#pragma once

#include "domain/study_run.h"

#include <QWidget>

class QPainter;

// One finished run in the completion view's history strip: its ordinal ("3.") over a blue circle with
// two white arrows round it and the number of questions not known on the run's first pass ("?" when
// that was not recorded). One element for screen readers.
class RepeatBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int edge = 50;

    RepeatBadge(const StudyRun& run, int ordinal, double textScale, QWidget* parent = nullptr);

    // "2" or "?".
    QString countText() const { return count_; }
    // The ordinal's row height: 11 scaled by the user's text scaling.

    // The arrows on a circle of width w, centred in `area`: arcs of radius 0.39 w from -1.35 and
    // -1.35 + pi radians over 2.25 radians clockwise, each with an arrowhead at its start.
    static void paintArrows(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString count_;
    double ordinalHeight_;
};
