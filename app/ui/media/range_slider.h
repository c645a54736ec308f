#pragma once

#include <QWidget>

#include <functional>

// A slider with two handles over [minimum, maximum]. Dragging (or the arrow keys on the handle
// last touched) asks for a new range through `requested`; the owner decides and shows what it
// takes with setValues, so a refused move leaves the handles where they were. With divisions the
// values snap to that many equal steps; without, they are continuous. With a single step, an arrow
// key moves the handle to the next multiple of that step beyond the one at or below it (the
// maximum being the last stop), so each press changes by one a label that shows values at that
// step. Each handle is a Tab stop of its own: Tab comes to the start handle, then the end handle,
// Shift+Tab the other way; the handle that the keys move carries the focus mark.
class RangeSlider : public QWidget {
    Q_OBJECT
public:
    explicit RangeSlider(QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    void setDivisions(int divisions);  // 0: continuous
    void setSingleStep(double step);   // 0: a hundredth of the range, or one division
    void setValues(double start, double end);
    double start() const { return start_; }
    double end() const { return end_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

    // The texts over the handles.
    void setLabelText(std::function<QString(double)> text);
    QString startLabel() const;
    QString endLabel() const;

    // The centre of a handle in widget coordinates (for pointing at it).
    QPoint handleCentre(bool endHandle) const;
    // Whether the arrow keys move the end handle (else the start handle).
    bool endHandleActive() const { return lastEnd_; }
    // The widget position of a value on the track.
    int positionOf(double value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void requested(double start, double end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect track() const;
    double valueAt(int x) const;
    double snapped(double value) const;
    double stepped(double value, int direction) const;
    void ask(bool endHandle, double value);

    double minimum_ = 0, maximum_ = 1;
    double start_ = 0, end_ = 1;
    int divisions_ = 0;
    double singleStep_ = 0;
    int dragging_ = -1;  // 0 start, 1 end
    bool lastEnd_ = false;
    std::function<QString(double)> text_;
};
