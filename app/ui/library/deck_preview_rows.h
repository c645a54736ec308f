#pragma once

#include "ui/shell/widget_reaper.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QScrollArea;

// The rows of a long read-only list inside a scroll area, one under another at their own heights.
// Rows are made in order as the visible part comes near the end of those made so far, each measured
// (its height for the list's width) and placed by hand: making a row, or one row changing height,
// never lays out the others again. The scroll range covers the rows reached so far. A step of the
// wheel, a key or a resize makes only the rows it shows; those near the view are made one at a
// time between events, so no single step blocks input or a frame for long. Rows near the view are
// shown, rows a little further are hidden, and rows far from it are destroyed, keeping only their
// height: the list holds the widgets (and pictures) of a few screens wherever it is scrolled, and a
// row is made again when the view comes back to it.
class PreviewRows : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int index, QWidget* parent)>;

    static constexpr int margin = 24;
    // Rows are made and shown this far beyond the visible part, so the wheel finds the next one ready.
    static constexpr int aheadPixels = 800;
    // Rows further than this from the visible part are destroyed (hidden until then, so scrolling
    // back and forth near one place does not make the same rows again and again).
    static constexpr int keepPixels = 2400;
    // Work of one step, after which the rest waits for the next turn of the event loop.
    static constexpr int stepBudgetMs = 4;

    // Becomes the widget of `scroll`, which it follows in width.
    PreviewRows(int count, Builder build, QScrollArea* scroll);

    int count() const { return count_; }
    // Rows reached so far, from the first: those that exist and those destroyed far from the view.
    int builtCount() const { return int(rows_.size()); }
    // Rows whose widgets exist now.
    // The row at `index`, or null while it has not been made or after it was destroyed.
    QWidget* row(int index) const { return index < rows_.size() ? rows_[index].widget : nullptr; }

    // Makes, measures and places what the visible part needs now; the rest, the rows near it
    // too, is scheduled for the following turns of the event loop.
    void fill();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;  // null while destroyed
        int height = 0;
        int width = -1;      // the width the height was measured for
        bool dirty = false;  // asked to be laid out again since it was measured
    };

    // Steps until nothing moved, within the budget; `idle` between events, else for a scroll or a
    // resize, which make only the rows in view.
    void run(bool idle);
    void step(const QElapsedTimer& clock, bool idle);
    // Makes the widget of row `index` (new or destroyed before), measures it and, if `show`, shows
    // it (else showNear does, on a later turn); whether its height differs from the one it had.
    bool make(int index, int width, bool show);
    void release(int index);
    // Whether the row's height or width changed.
    bool measure(int index, int width);
    // Shows the rows near the view (in view only, unless idle) and hides those further off;
    // whether rows near the view are left for an idle step.
    bool showNear(int viewTop, int viewBottom, bool idle);
    int rowAt(int y) const;
    int contentHeight() const;
    void schedule();

    QScrollArea* scroll_;
    Builder build_;
    int count_;
    QList<Row> rows_;
    QList<int> tops_;  // top of each reached row, in this widget
    QHash<const QObject*, int> indexOf_;
    QTimer later_;
    WidgetReaper reaper_{stepBudgetMs};  // rows released, deleted a few at a time
    // Rows outside these have no widget, besides the one that holds the focus.
    int aliveFirst_ = 0;
    int aliveLast_ = -1;
    int focusRow_ = -1;  // a row far from the view kept for its focus, or -1
    int idleWork_ = 0;   // rows out of view this turn may still make, measure or show
    bool filling_ = false;
    bool again_ = false;
};
