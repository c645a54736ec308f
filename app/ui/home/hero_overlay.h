#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class LearningHero;
class QScrollArea;
class QWheelEvent;

// The home destination's hero, pinned over the top of its list. The list begins with an empty band
// as tall as the hero; as the list scrolls up over the band, the hero is cut from its lower edge
// until it is gone. A vertical drag on it scrolls the list; the mouse wheel scrolls the page.
class HeroOverlay : public QWidget {
    Q_OBJECT
public:
    HeroOverlay(QScrollArea* page, QWidget* band, LearningHero* hero, double textScale,
                std::function<void(QWheelEvent*)> forwardWheel);

    LearningHero* hero() const { return hero_; }
    double heroHeight() const { return heroHeight_; }
    // The part of the hero in view.

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();

    QPointer<QScrollArea> page_;
    QPointer<QWidget> band_;
    LearningHero* hero_;
    double textPixels_;
    std::function<void(QWheelEvent*)> forwardWheel_;
    double heroHeight_ = 0;
    double visible_ = 0;
    double dragY_ = 0;
};
