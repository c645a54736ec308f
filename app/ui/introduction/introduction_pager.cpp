/*
 * Places pages side by side and slides them along one fractional position, where 1.5 is halfway
 * between the second and third page. Programmatic slides, jumps and drags all end in
 * setPosition(), which moves the pages and reports a new nearest page. A press only records its
 * starting point. Moves past the drag threshold take over from a running slide and track a
 * smoothed speed, and the release turns that speed into a target page for slideTo().
 */
#include "ui/introduction/introduction_pager.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>

#include <cmath>

namespace {

// The usual ease-out curve: the cubic Bézier (0, 0, 0.58, 1).
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// A release faster than this (in pages per second) moves on to the next page.
constexpr double flingVelocity = 0.6;

}  // namespace

IntroductionPager::IntroductionPager(QWidget* parent) : QWidget(parent) {
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(slideMs);
    slide_->setEasingCurve(easeOut());
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// setParent() hides the page; layoutPages() then places it and shows it if it is within reach of
// the position.
void IntroductionPager::addPage(QWidget* page) {
    page->setParent(this);
    pages_.append(page);
    layoutPages();
}

int IntroductionPager::currentPage() const { return int(std::lround(position_)); }

bool IntroductionPager::isSliding() const { return slide_->state() == QAbstractAnimation::Running; }

void IntroductionPager::jumpTo(int page) {
    slide_->stop();
    // With no pages the upper bound is held at 0, since clamp needs a range that is not reversed.
    setPosition(std::clamp(page, 0, std::max(0, count() - 1)));
}

void IntroductionPager::slideTo(int page) {
    page = std::clamp(page, 0, std::max(0, count() - 1));
    slide_->stop();
    if (std::abs(position_ - page) < 1e-9) {
        setPosition(page);
        return;
    }
    slide_->setStartValue(position_);
    slide_->setEndValue(double(page));
    slide_->start();
}

void IntroductionPager::setPosition(double position) {
    position_ = position;
    layoutPages();
    const int shown = currentPage();
    // The nearest page changes at the halfway point, so pageChanged comes mid-slide: a slide from
    // 0 to 2 reports 1 and then 2.
    if (shown != reported_) {
        reported_ = shown;
        emit pageChanged(shown);
    }
}

void IntroductionPager::layoutPages() {
    const int w = width(), h = height();
    for (int i = 0; i < pages_.size(); ++i) {
        const double offset = (i - position_) * w;
        QWidget* page = pages_[i];
        page->setGeometry(int(std::lround(offset)), 0, w, h);
        // Pages wholly out of sight are hidden, so they neither paint nor take focus.
        page->setVisible(std::abs(i - position_) < 1.0);
    }
}

void IntroductionPager::resizeEvent(QResizeEvent*) { layoutPages(); }

void IntroductionPager::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || count() == 0) {
        event->ignore();
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = event->position();
    pressPosition_ = position_;
    sampleClock_.start();
    lastX_ = event->position().x();
    lastMs_ = 0;
    velocity_ = 0;
    event->accept();
}

void IntroductionPager::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || width() <= 0) return;
    const double dx = event->position().x() - pressPoint_.x();
    if (!dragging_ && std::abs(dx) < QApplication::startDragDistance()) return;
    if (!dragging_) {
        dragging_ = true;
        slide_->stop();
        // Rebased so that the drag starts from where the pages stand now: the first setPosition()
        // below gives back position_, without a jump by the threshold distance.
        pressPosition_ = position_ + dx / width();
    }
    const qint64 now = sampleClock_.elapsed();
    // Two moves in the same millisecond would divide by zero. At width 400, 20 px leftwards in 10
    // ms is 5 pages per second, which lifts a resting velocity_ to 3.
    if (now > lastMs_) {
        const double sample = -(event->position().x() - lastX_) / width() * 1000.0 / double(now - lastMs_);
        velocity_ = 0.6 * sample + 0.4 * velocity_;
        lastX_ = event->position().x();
        lastMs_ = now;
    }
    setPosition(std::clamp(pressPosition_ - dx / width(), 0.0, double(std::max(0, count() - 1))));
}

void IntroductionPager::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // A pause before letting go is no swipe.
        if (sampleClock_.elapsed() - lastMs_ > 100) velocity_ = 0;
        settle(velocity_);
    }
    event->accept();
}

// From 1.2 a fast forward swipe goes to 2 and a fast backward one to 1. slideTo() clamps a target
// past either end.
void IntroductionPager::settle(double velocity) {
    int target = currentPage();
    if (velocity > flingVelocity) target = int(std::floor(position_)) + 1;
    else if (velocity < -flingVelocity) target = int(std::ceil(position_)) - 1;
    slideTo(target);
}
