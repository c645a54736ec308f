#pragma once


#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The animated brain picture, drawn whole and centred at the size it is given. It repaints on every
// tick of its clock while `animate` holds and stands still otherwise.
class BrainPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr double aspect = 761.41 / 623.67;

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
    QPointer<QVariantAnimation> motion_;
    bool animate_;
};
