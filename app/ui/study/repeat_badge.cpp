/*
 * Draws one finished run as a fixed-size badge, an ordinal above a round count. The constructor
 * turns the run into two strings and hands them to two child widgets, which paint the ordinal and
 * the circle. The badge itself paints just the circle's shadow; Qt paints a parent before its
 * children, so the shadow ends up beneath them. Text in both children goes through one helper that
 * shrinks it to its box.
 */
#include "ui/study/repeat_badge.h"

#include "ui/shell/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr QRgb grey = 0xFF777777;
constexpr QRgb blue = 0xFF087CB8;
constexpr QRgb shadow = 0x2271CBFF;
// Our choice for the circle's edge: a light line between the gradient and the page.
constexpr QRgb border = 0xFFC5F3FF;

// Draws `text` centred in `box`, scaled down (never up) so it fits.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                const QColor* glow = nullptr) {
    const QFontMetricsF metrics(font);
    // Both sizes are kept at 1 or more because they divide the box below, and an empty text has an
    // advance of 0. A text 40 wide in a box 32 wide gets a scale of 0.8.
    const double w = std::max(metrics.horizontalAdvance(text), 1.0);
    const double h = std::max(metrics.height(), 1.0);
    const double scale = std::min({1.0, box.width() / w, box.height() / h});
    p.save();
    // With the origin at the box's centre, scaling keeps the text centred, so the rectangle below
    // is laid out around 0,0 in unscaled units.
    p.translate(box.center());
    p.scale(scale, scale);
    p.setFont(font);
    const QRectF at(-w / 2, -h / 2, w, h);
    if (glow) {
        // A soft blue halo: the text shadow without offset, blurred by 2.
        QColor halo = *glow;
        halo.setAlphaF(0.35);
        p.setPen(halo);
        // Four faint copies, one unit to each side, overlap into the halo. They are drawn before
        // the main text so that they do not tint it.
        for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            p.drawText(at.translated(d), Qt::AlignCenter, text);
    }
    p.setPen(colour);
    p.drawText(at, Qt::AlignCenter, text);
    p.restore();
}

class BadgeOrdinal : public QWidget {
public:
    BadgeOrdinal(QString text, double scale, QWidget* parent) : QWidget(parent), text_(std::move(text)), scale_(scale) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font = Theme::font(11, 600, scale_);
        drawFitted(p, QRectF(rect()), text_, font, QColor::fromRgba(grey));
    }

private:
    QString text_;
    double scale_;
};

class BadgeCircle : public QWidget {
public:
    BadgeCircle(QString count, QWidget* parent) : QWidget(parent), count_(std::move(count)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, width(), height());
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, QColor::fromRgba(0xFFC5F3FF));
        fill.setColorAt(0.5, QColor::fromRgba(0xFF71CBFF));
        fill.setColorAt(1, QColor::fromRgba(blue));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(box);
        // The 1.5 wide border lies inside the edge.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(border), 1.5));
        p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        RepeatBadge::paintArrows(p, box);
        const QColor glow = QColor::fromRgba(blue);
        // The count comes last, over the arrows. Taking 9 off each side leaves 32 of the 50 wide
        // circle, which keeps long numbers inside the arrowheads.
        drawFitted(p, box.adjusted(9, 0, -9, 0), count_, Theme::font(22, 600), Qt::white, &glow);
    }

private:
    QString count_;
};

}  // namespace

RepeatBadge::RepeatBadge(const StudyRun& run, int ordinal, double textScale, QWidget* parent)
    : QWidget(parent), ordinalHeight_(11 * textScale) {
    const std::optional<int> unknown = run.unknownQuestions();
    count_ = unknown ? QString::number(*unknown) : QStringLiteral("?");
    const QString ordinalText = QString::number(ordinal) + QLatin1Char('.');
    // Rounded up so that the row has whole pixels and is not too low: a text scale of 1.3 gives
    // 14.3 and a row of 15.
    const int top = int(std::ceil(ordinalHeight_));
    // The shadow sits 2 lower than the circle and grows by up to 1.5, so it needs 3.5 of the 4
    // extra pixels.
    setFixedSize(edge, top + 2 + edge + 4);  // room for the shadow under the circle
    auto* number = new BadgeOrdinal(ordinalText, textScale, this);
    number->setObjectName(QStringLiteral("study-repetition-ordinal-%1").arg(ordinal));
    number->setGeometry(0, 0, edge, top);
    auto* circle = new BadgeCircle(count_, this);
    circle->setObjectName(QStringLiteral("study-repetition-%1").arg(ordinal));
    circle->setGeometry(0, top + 2, edge, edge);
    // One element for screen readers.
    setAccessibleName(ordinalText + QStringLiteral(" ponavljanje: pitanja koja nisi znao: ") +
                      (unknown ? QString::number(*unknown) : QStringLiteral("nije zabilježeno")) +
                      QStringLiteral(" od ") + QString::number(run.total()));
    number->setAccessibleName(QString());
    circle->setAccessibleName(QString());
}

void RepeatBadge::paintEvent(QPaintEvent*) {
    // The circle's shadow, 2 down, blurred by about 2.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, std::ceil(ordinalHeight_) + 2 + 2, edge, edge);
    QColor c = QColor::fromRgba(shadow);
    p.setPen(Qt::NoPen);
    // Three stacked ellipses imitate a blur: the outermost rim gets one layer, the middle three.
    for (double grow : {1.5, 0.75, 0.0}) {
        // Half the alpha is taken from the constant each time, not from `c`, so the layers stay
        // equally faint instead of halving again on each pass.
        c.setAlphaF(QColor::fromRgba(shadow).alphaF() / 2);
        p.setBrush(c);
        p.drawEllipse(circle.adjusted(-grow, -grow, grow, grow));
    }
}

void RepeatBadge::paintArrows(QPainter& p, const QRectF& area) {
    const double w = area.width();
    const QPointF c = area.center();
    // Only the radius follows the area's width, 19.5 for a width of 50; the pen and the arrowheads
    // keep fixed sizes.
    const double r = 0.39 * w;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    constexpr double sweep = 2.25;
    p.save();
    p.setPen(QPen(Qt::white, 2.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const double a : {-1.35, -1.35 + std::numbers::pi}) {
        // Angles run clockwise on screen; Qt's arcs count counter-clockwise in degrees.
        QPainterPath arc;
        // The sign flips for Qt's direction: -1.35 radians becomes about 77 degrees, and the
        // negative sweep of about 129 degrees then runs clockwise.
        const double startDeg = -a * 180 / std::numbers::pi;
        // Without this move, arcTo would first draw a line from the path's origin to the arc.
        arc.arcMoveTo(ring, startDeg);
        arc.arcTo(ring, startDeg, -sweep * 180 / std::numbers::pi);
        p.drawPath(arc);
        const QPointF u(std::cos(a), std::sin(a));
        // `u` points outward from the centre to the arc's start, and `t` is the tangent there in
        // the clockwise direction.
        const QPointF t(-std::sin(a), std::cos(a));
        const QPointF tip = c + r * u;
        QPainterPath head;
        // The two strokes open 4 along the arc and 3 to either side of it, so the tip points back,
        // against the clockwise sweep.
        head.moveTo(tip + 4 * t + 3 * u);
        head.lineTo(tip);
        head.lineTo(tip + 4 * t - 3 * u);
        p.drawPath(head);
    }
    p.restore();
}
