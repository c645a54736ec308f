/*
 * Keeps the hero as a child of the scroll area's viewport, so it stays put while the list moves
 * beneath it. Viewport resizes and shows, and scroll bar changes, all lead to one layout pass that
 * sizes the band and clips the hero. Drags write to the scroll bar, whose signal brings control
 * back to that pass.
 */
#include "ui/home/hero_overlay.h"

#include "ui/home/dashboard_layout.h"
#include "ui/home/learning_hero.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

HeroOverlay::HeroOverlay(QScrollArea* page, QWidget* band, LearningHero* hero, double textScale,
                         std::function<void(QWheelEvent*)> forwardWheel)
    : QWidget(page->viewport()), page_(page), band_(band), hero_(hero), textPixels_(16 * textScale),
      forwardWheel_(std::move(forwardWheel)) {
    setObjectName(QStringLiteral("hero-overlay"));
    hero_->setParent(this);
    page->viewport()->installEventFilter(this);
    connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, &HeroOverlay::relayout);
    relayout();
    show();
}

bool HeroOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (page_ && watched == page_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void HeroOverlay::relayout() {
    if (!page_) return;
    const int width = page_->viewport()->width();
    // Uses the page's full width, scroll bar included, so the height does not depend on whether
    // the bar is showing.
    heroHeight_ = dashboard_layout::heroHeight(page_->width(), textPixels_);
    const int band = int(std::lround(heroHeight_));
    if (band_ && band_->height() != band) band_->setFixedHeight(band);
    const double offset = page_->widget() ? -page_->widget()->y() : page_->verticalScrollBar()->value();
    visible_ = dashboard_layout::heroVisible(heroHeight_, offset);
    // The hero keeps its full height and the shorter overlay clips it: with a band of 300 and
    // visible_ at 180, the lowest 120 pixels are cut.
    hero_->setGeometry(0, 0, width, band);
    setGeometry(0, 0, width, int(std::lround(visible_)));
    setVisible(visible_ > 0);
    raise();
}

void HeroOverlay::mousePressEvent(QMouseEvent* event) {
    dragY_ = event->position().y();
    event->accept();
}

void HeroOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!page_ || !(event->buttons() & Qt::LeftButton)) return;
    const double movement = event->position().y() - dragY_;
    dragY_ = event->position().y();
    QScrollBar* bar = page_->verticalScrollBar();
    // Dragging down pulls the list down: the offset shrinks by the movement.
    bar->setValue(std::clamp(bar->value() - int(std::lround(movement)), bar->minimum(), bar->maximum()));
    // The overlay moves with the list, so the pointer's place is kept in the page's frame.
    dragY_ = event->position().y();
    event->accept();
}

void HeroOverlay::wheelEvent(QWheelEvent* event) {
    if (forwardWheel_) forwardWheel_(event);
    // Accepted even without a callback, so the wheel event does not propagate to the viewport and
    // scroll the list a second time.
    event->accept();
}
