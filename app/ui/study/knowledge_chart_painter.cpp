/*
 * Turns the chart data into a drawing in the widget's own coordinates. paint() first measures its
 * texts to find the plot frame, then draws grid, axes, ticks and axis title, and last the line
 * with its dots, so that the runs lie on top. Label measures a text when constructed and draws it
 * later, which lets the layout depend on text sizes. The static helpers choose which values get a
 * grid line or number and how large the dots are.
 */
#include "ui/study/knowledge_chart_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb labelColour = 0xFF626A70;
constexpr QRgb gridColour = 0xFFD9E5EC;
constexpr QRgb axisColour = 0xFF97A9B5;
constexpr QRgb lineColour = 0xFF087CB8;

// One text of the plot, in lines one font size apart (line height 1.0), wrapped at maxWidth.
class Label {
public:
    // An infinite maxWidth means one unwrapped line. The font size is kept at 1 px or more because
    // Qt rejects a pixel size of 0.
    Label(const QString& text, double fontSize, Qt::LayoutDirection direction,
          double maxWidth = std::numeric_limits<double>::infinity())
        : text_(text), direction_(direction), wraps_(!std::isinf(maxWidth)) {
        font_.setPixelSize(std::max(1, int(std::lround(fontSize))));
        const QFontMetricsF metrics(font_);
        int lines = 1;
        if (wraps_) {
            // The height of 1e6 is just room enough for the wrapped text. The line count comes
            // from the measured height, and the label then takes one font size per line: two lines
            // at size 10 give a height of 20.
            const QRectF box = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap, text_);
            width_ = box.width();
            lines = std::max(1, int(std::lround(box.height() / metrics.lineSpacing())));
            // Drawing has to wrap at the same width as measuring, not at the narrower measured
            // width, or the lines could break differently.
            boxWidth_ = maxWidth;
        } else {
            width_ = metrics.horizontalAdvance(text_);
            boxWidth_ = width_;
        }
        height_ = lines * fontSize;
    }

    double width() const { return width_; }
    double height() const { return height_; }
    void paint(QPainter& painter, QPointF at) const {
        painter.save();
        painter.setFont(font_);
        painter.setPen(QColor::fromRgba(labelColour));
        painter.setLayoutDirection(direction_);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | (wraps_ ? Qt::TextWordWrap : 0);
        painter.drawText(QRectF(at, QSizeF(boxWidth_, height_)), flags, text_);
        painter.restore();
    }

private:
    QString text_;
    QFont font_;
    Qt::LayoutDirection direction_;
    bool wraps_;
    double width_ = 0, boxWidth_ = 0, height_ = 0;
};

}  // namespace

void KnowledgeChartPainter::paint(QPainter& painter, QSizeF size) const {
    const double W = size.width(), H = size.height();
    const double fontSize = 10 * textScale_;
    auto label = [&](const QString& text, double maxWidth = std::numeric_limits<double>::infinity()) {
        return Label(text, fontSize, direction_, maxWidth);
    };
    const int maxY = data_->maxY();
    const qsizetype n = data_->runs().size();

    Label title = label(QStringLiteral("Nepoznata pitanja"), std::max(1.0, W - 40));
    // The left edge moves right when the widest grid number needs more than the usual 30 units.
    // The bottom leaves room for two text lines, tick numbers and axis title: at scale 1 and H =
    // 200 it lies at 200 - 20 - 10 = 170.
    const double left = std::max(30.0, label(QString::number(maxY)).width() + 10);
    const double right = W - 12;
    const double top = title.height() + 5;
    const double bottom = H - 2 * label(QStringLiteral("1")).height() - 10;
    // No room for a plot. Returning before save() keeps the painter's state stack balanced.
    if (right <= left || bottom <= top) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    title.paint(painter, QPointF(left, 0));

    for (int v : gridValues(maxY)) {
        // Y grows downward, so larger values lie nearer to top. With maxY 10, top 15 and bottom
        // 170, the value 5 lies at 92.5. maxY must be above 0 here.
        const double y = bottom - double(v) / maxY * (bottom - top);
        painter.setPen(QPen(QColor::fromRgba(gridColour), 1));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        Label text = label(QString::number(v));
        text.paint(painter, QPointF(left - text.width() - 6, y - text.height() / 2));
    }

    painter.setPen(QPen(QColor::fromRgba(axisColour), 1));
    painter.drawLine(QPointF(left, top), QPointF(left, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));

    for (qsizetype j : tickIndexes(n)) {
        // A single run sits in the middle, which also avoids dividing by n - 1 = 0. The empty
        // chart's one tick lands there too.
        const double x = n > 1 ? left + double(j) / double(n - 1) * (right - left) : left + (right - left) / 2;
        Label text = label(QString::number(j + 1));
        // Keeps the number inside the widget. The inner max stops the upper limit from falling
        // below 0, as std::clamp needs ordered limits.
        text.paint(painter,
                   QPointF(std::clamp(x - text.width() / 2, 0.0, std::max(0.0, W - text.width())), bottom + 3));
    }

    Label axisTitle = label(QStringLiteral("Ponavljanje"));
    axisTitle.paint(painter, QPointF(std::max(0.0, (left + right - axisTitle.width()) / 2), H - axisTitle.height()));

    const auto points = data_->points();
    auto place = [&](QPointF p) { return QPointF(left + p.x() * (right - left), bottom - p.y() * (bottom - top)); };
    QPainterPath line;
    bool penDown = false;
    for (const auto& p : points) {
        // A run without a count breaks the line, and the next point starts a new piece. For points
        // A, B, none, C the line joins A to B, and C shows as a dot alone.
        if (!p) {
            penDown = false;
            continue;
        }
        if (penDown) line.lineTo(place(*p));
        else line.moveTo(place(*p));
        penDown = true;
    }
    QPen linePen(QColor::fromRgba(lineColour), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(line, linePen);

    const double r = dotRadius(points.size());
    painter.setPen(Qt::NoPen);
    for (const auto& p : points) {
        if (!p) continue;
        // The white disc, 0.8 wider than the dot, cuts a ring out of the line around it.
        painter.setBrush(Qt::white);
        painter.drawEllipse(place(*p), r + 0.8, r + 0.8);
        painter.setBrush(QColor::fromRgba(lineColour));
        painter.drawEllipse(place(*p), r, r);
    }
    painter.restore();
}

QList<int> KnowledgeChartPainter::gridValues(int maxY) {
    QList<int> values;
    // Halves round up, so maxY 5 gives 0, 3, 5. For maxY 1 the middle becomes 1 and is dropped as
    // a repeat, leaving 0, 1.
    for (int v : {0, int(std::lround(maxY / 2.0)), maxY})
        if (!values.contains(v)) values.append(v);
    return values;
}

QList<qsizetype> KnowledgeChartPainter::tickIndexes(qsizetype n) {
    QList<qsizetype> ticks;
    if (n > 5) {
        // Above five runs just the first, middle and last are numbered: n = 6 gives indexes 0, 3,
        // 5, written as 1, 4, 6.
        for (qsizetype j : {qsizetype(0), qsizetype(std::lround((n - 1) / 2.0)), n - 1})
            if (!ticks.contains(j)) ticks.append(j);
    } else {
        // No runs still give index 0, so the empty axis shows "1".
        for (qsizetype j = 0; j < std::max<qsizetype>(n, 1); ++j) ticks.append(j);
    }
    return ticks;
}

double KnowledgeChartPainter::dotRadius(std::size_t points) { return points <= 80 ? 2.4 : 1.4; }

bool KnowledgeChartPainter::shouldRepaint(const KnowledgeChartPainter& previous) const {
    return previous.data_ != data_ || previous.textScale_ != textScale_ || previous.direction_ != direction_;
}
