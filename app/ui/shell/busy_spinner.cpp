/*
 * Runs a fraction from 0 to 1 in an endless loop and derives the arc from that value alone at each
 * paint. Showing the widget starts the loop and hiding it stops the loop, so a hidden spinner
 * requests no repaints.
 */
#include "ui/shell/busy_spinner.h"

#include "ui/shell/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busy-spinner"));
    setAccessibleName(QStringLiteral("Učitavanje"));
    setFixedSize(edge, edge);
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(1400);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    const double t = turn_->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = 4.0;
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // The arc grows and shrinks while the whole turns, like the usual material indicator.
    const double span = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(2.0 * M_PI * t));
    // Each loop makes two whole clockwise turns while the span goes from 30 to 270 degrees and
    // back, so its end meets its start without a jump. At t = 0.25 the start is -180 and the span
    // 150.
    const double start = -360.0 * t * 2.0;
    QPen pen(Theme::scheme().primary, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc takes sixteenths of a degree.
    p.drawArc(box, int(start * 16), int(span * 16));
}
