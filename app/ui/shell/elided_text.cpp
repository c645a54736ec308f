/*
 * Breaks plain text into lines with QTextLayout and paints them one by one. The wrapping is done
 * in layoutLines() alone, which heightForWidth(), shownLines() and paintEvent() share, so the
 * height asked for at a width matches what is drawn at it. Nothing is cached: each call lays the
 * text out again.
 */
#include "ui/shell/elided_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

ElidedText::ElidedText(const QString& text, const QFont& font, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedText::setColor(const QColor& colour) {
    colour_ = colour;
    update();
}

QStringList ElidedText::layoutLines(int width) const {
    QStringList lines;
    width = std::max(1, width);
    const QFontMetrics metrics(font());
    QString flat = text_;
    // One character for one, so the text wraps as a single paragraph.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font());
    // A word longer than the line (a name without spaces) is broken where the line ends.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines_ at 3 this holds once two lines are stored; with 1 it holds at once and
        // the whole text is elided.
        if (lines.size() == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, cut to fit.
            lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedText::shownLines() const { return layoutLines(width()); }

int ElidedText::heightForWidth(int width) const {
    const int lines = std::max<int>(1, int(layoutLines(width).size()));
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize ElidedText::sizeHint() const {
    // The preferred width stops at the first 40 characters, so a long text does not ask for a very
    // wide parent.
    return QSize(QFontMetrics(font()).horizontalAdvance(text_.left(40)), heightForWidth(std::max(1, width())));
}

QSize ElidedText::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).lineSpacing()); }

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(colour_.isValid() ? colour_ : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // drawText() takes the baseline, so the first line starts one ascent down.
    int y = metrics.ascent();
    for (const QString& line : layoutLines(width())) {
        p.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}
