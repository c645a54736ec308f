#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The animated brain picture, drawn whole and centred at the size it is given. While `animate` holds
// it repaints the picture's own rectangle at most `frameMs` apart on its clock, and stands still
// otherwise.
class BrainPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr double aspect = 761.41 / 623.67;
    // The circles pulse at most 17 times a minute: about 30 frames a second follow that as smoothly
    // as 60 (every second tick of a 60 Hz clock).
    static constexpr int frameMs = 30;

    BrainPicture(QVariantAnimation* motion, bool animate, QWidget* parent = nullptr);

    QVariantAnimation* motion() const { return motion_; }
    bool animate() const { return animate_; }
    void setAnimate(bool animate);

    // Where the artwork's frame is drawn, in the widget's coordinates.
    QRectF pictureRect() const;

    // As wide as allowed: the box's width is set through the maximum width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QPointer<QVariantAnimation> motion_;
    bool animate_;
    int shownMs_ = -1;  // the clock's time at the last repaint asked for
};
