#pragma once


#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The introduction's brain picture, drawn whole and centred at the size it is given. For now it is
// a still picture: the animation it is given only says whether it would move.
class BrainPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr double aspect = 761.41 / 623.67;

    BrainPicture(QVariantAnimation* motion, bool animate, QWidget* parent = nullptr);

    QVariantAnimation* motion() const { return motion_; }
    bool animate() const { return animate_; }
    void setAnimate(bool animate);

    // Where the picture is drawn, in the widget's coordinates.
    QRectF pictureRect() const;

    // As wide as allowed: the box's width is set through the maximum width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QVariantAnimation> motion_;
    bool animate_;
    QPixmap cache_;
};
