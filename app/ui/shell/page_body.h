#pragma once

#include <QWidget>

// Holds one child at the top centre, no wider than a maximum; narrower spaces give it their full width.
// A child that expands vertically gets the full height, any other its own height.
class MaxWidthBox : public QWidget {
    Q_OBJECT
public:
    MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    int maxWidth() const { return maxWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* child_;
    int maxWidth_;
};

// The frame of a full page: its content at the top centre, at most 820 logical pixels wide.
class PageBody : public MaxWidthBox {
    Q_OBJECT
public:
    static constexpr int maxContentWidth = 820;
    explicit PageBody(QWidget* child, QWidget* parent = nullptr) : MaxWidthBox(child, maxContentWidth, parent) {}
};
