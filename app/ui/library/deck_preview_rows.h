#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QScrollArea;

// The rows of a long read-only list inside a scroll area, one under another at their own heights.
// Rows are made in order as the visible part comes near the end of those made so far, each measured
// once (its height for the list's width) and placed by hand: making a row, or one row changing
// height, never lays out the others again. The scroll range covers the rows made so far; rows are
// made a few at a time between events, so no single step blocks input for long. Rows far from the
// view are hidden until it comes back to them.
class PreviewRows : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int index, QWidget* parent)>;

    static constexpr int margin = 24;
    // Rows are made this far below the visible part, so the wheel finds the next one ready.
    static constexpr int aheadPixels = 800;
    // Work of one step, after which the rest waits for the next turn of the event loop.
    static constexpr int stepBudgetMs = 4;

    // Becomes the widget of `scroll`, which it follows in width.
    PreviewRows(int count, Builder build, QScrollArea* scroll);

    int count() const { return count_; }
    int builtCount() const { return int(rows_.size()); }
    // The row at `index`, or null while it has not been made.
    QWidget* row(int index) const { return index < rows_.size() ? rows_[index].widget : nullptr; }

    // Makes, measures and places what the visible part needs now; the rest is scheduled.
    void fill();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        int height = 0;
        int width = -1;  // the width the height was measured for
        bool dirty = false;  // asked to be laid out again since it was measured
    };

    void step(const QElapsedTimer& clock);
    // Whether the row's height or width changed.
    bool measure(int index, int width);
    void showNear(int viewTop, int viewBottom);
    int rowAt(int y) const;
    int contentHeight() const;
    void schedule();

    QScrollArea* scroll_;
    Builder build_;
    int count_;
    QList<Row> rows_;
    QList<int> tops_;  // top of each made row, in this widget
    QHash<const QObject*, int> indexOf_;
    QTimer later_;
    int shownFirst_ = 0;  // the rows shown, besides one that holds the focus
    int shownLast_ = -1;
    bool filling_ = false;
    bool again_ = false;
};
