#include "ui/media/range_slider.h"

#include "ui/shell/focus_visibility.h"
#include "ui/shell/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kHandle = 10;  // radius
constexpr int kLabels = 20;  // height of the value labels over the track
}  // namespace

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Theme::font(Theme::TextStyle::LabelMedium));
    text_ = [](double v) { return QString::number(v); };
}

void RangeSlider::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    update();
}

void RangeSlider::setDivisions(int divisions) { divisions_ = std::max(0, divisions); }

void RangeSlider::setSingleStep(double step) { singleStep_ = std::max(0.0, step); }

void RangeSlider::setValues(double start, double end) {
    start_ = start;
    end_ = end;
    update();
}

void RangeSlider::setLabelText(std::function<QString(double)> text) {
    text_ = std::move(text);
    update();
}

QString RangeSlider::startLabel() const { return text_(start_); }

QString RangeSlider::endLabel() const { return text_(end_); }

QSize RangeSlider::sizeHint() const { return QSize(240, kLabels + 2 * kHandle + 8); }

QSize RangeSlider::minimumSizeHint() const { return QSize(4 * kHandle, kLabels + 2 * kHandle + 8); }

QRect RangeSlider::track() const {
    return QRect(kHandle + 2, kLabels + kHandle + 2, std::max(1, width() - 2 * kHandle - 4), 4);
}

int RangeSlider::positionOf(double value) const {
    const QRect t = track();
    const double span = maximum_ - minimum_;
    const double f = span > 0 ? (value - minimum_) / span : 0;
    return t.left() + int(std::lround(std::clamp(f, 0.0, 1.0) * t.width()));
}

QPoint RangeSlider::handleCentre(bool endHandle) const {
    return QPoint(positionOf(endHandle ? end_ : start_), track().center().y());
}

double RangeSlider::valueAt(int x) const {
    const QRect t = track();
    const double f = std::clamp(double(x - t.left()) / t.width(), 0.0, 1.0);
    return snapped(minimum_ + f * (maximum_ - minimum_));
}

double RangeSlider::snapped(double value) const {
    value = std::clamp(value, minimum_, maximum_);
    if (divisions_ <= 0) return value;
    const double step = (maximum_ - minimum_) / divisions_;
    return minimum_ + std::round((value - minimum_) / step) * step;
}

void RangeSlider::ask(bool endHandle, double value) {
    lastEnd_ = endHandle;
    // A handle never passes the other: they may meet.
    double start = start_, end = end_;
    if (endHandle) end = std::max(value, start_);
    else start = std::min(value, end_);
    if (start != start_ || end != end_) emit requested(start, end);
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int x = event->position().toPoint().x();
    const int ds = std::abs(x - positionOf(start_)), de = std::abs(x - positionOf(end_));
    // Between met handles, the side of the press decides.
    dragging_ = de < ds || (de == ds && x > positionOf(end_)) ? 1 : 0;
    ask(dragging_ == 1, valueAt(x));
    event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    ask(dragging_ == 1, valueAt(event->position().toPoint().x()));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent*) { dragging_ = -1; }

double RangeSlider::stepped(double value, int direction) const {
    if (singleStep_ <= 0) {
        const double step = divisions_ > 0 ? (maximum_ - minimum_) / divisions_ : (maximum_ - minimum_) / 100;
        return snapped(value + direction * step);
    }
    // The stop a value belongs to is the one at or below it, as a label that drops the rest shows
    // it (within a two-thousandth of a step counts as on the stop, as labels round to a thousandth).
    // A press goes to the stop beyond it, so the label changes by one step, and leaves a value that
    // a drag put between stops on a stop again. The ends are stops too.
    const double own = std::floor((value - minimum_) / singleStep_ + 0.0005);
    return std::clamp(minimum_ + (own + direction) * singleStep_, minimum_, maximum_);
}

void RangeSlider::keyPressEvent(QKeyEvent* event) {
    const double current = lastEnd_ ? end_ : start_;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) ask(lastEnd_, stepped(current, -1));
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) ask(lastEnd_, stepped(current, +1));
    else return QWidget::keyPressEvent(event);
}

void RangeSlider::focusInEvent(QFocusEvent* event) {
    // Tab arrives at the start handle, Shift+Tab at the end handle.
    if (event->reason() == Qt::TabFocusReason) lastEnd_ = false;
    else if (event->reason() == Qt::BacktabFocusReason) lastEnd_ = true;
    QWidget::focusInEvent(event);
}

bool RangeSlider::focusNextPrevChild(bool next) {
    // From one handle to the other before leaving the slider.
    if (hasFocus() && next != lastEnd_) {
        lastEnd_ = next;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme::Scheme& s = Theme::scheme();
    const bool on = isEnabled();
    // The scheme's outline is the brand blue itself, so a disabled slider fades as disabled text does
    // (38 % over the surface), opaque so that the track does not show through the handles.
    const auto mix = [](int over, int under) { return int(std::lround(0.38 * over + 0.62 * under)); };
    const QColor off(mix(s.onSurface.red(), s.surface.red()), mix(s.onSurface.green(), s.surface.green()),
                     mix(s.onSurface.blue(), s.surface.blue()));
    const QColor active = on ? s.primary : off;
    const QRect t = track();
    p.setPen(Qt::NoPen);
    p.setBrush(s.progressTrack);
    p.drawRoundedRect(t, 2, 2);
    const int a = positionOf(start_), b = positionOf(end_);
    p.setBrush(active);
    p.drawRect(QRect(QPoint(a, t.top()), QPoint(b, t.bottom())));
    for (int x : {a, b}) p.drawEllipse(QPoint(x, t.center().y()), kHandle, kHandle);
    if (FocusVisibility::shows(this)) {
        // A ring around the handle that the keys move.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary.darker(160), 2));
        p.drawEllipse(QPointF(lastEnd_ ? b : a, t.center().y() + 0.5), kHandle + 2, kHandle + 2);
    }
    p.setPen(on ? s.onSurface : off);
    const QFontMetrics m(font());
    const auto label = [&](int x, const QString& text) {
        const int w = m.horizontalAdvance(text);
        const int left = std::clamp(x - w / 2, 0, std::max(0, width() - w));
        p.drawText(QRect(left, 0, w, kLabels), Qt::AlignCenter, text);
    };
    label(a, startLabel());
    label(b, endLabel());
}
