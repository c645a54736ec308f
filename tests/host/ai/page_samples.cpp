/*
 * Draws pages whose text is known in advance and measures how much of that text a recogniser gives
 * back. The photo and PDF writers share one line-drawing helper, so both kinds of page carry the
 * same type at different pixel sizes. The text-free picture stands alone as an image and also
 * fills the lower part of each PDF page. Nothing is read from disk, so the expected strings and
 * the drawn ones cannot drift apart.
 */
#include "page_samples.h"

#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace page_samples {

namespace {

// The y given to drawText is the baseline, so top must leave room for the letters above it. Lines
// are neither wrapped nor clipped to fit: with size 40 and top 120 the baselines are 120, 200,
// 280, and whatever passes the edge is lost.
void drawLines(QPainter& painter, const QStringList& lines, int pixelSize, int left, int top) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    int y = top;
    for (const QString& line : lines) {
        painter.drawText(left, y, line);
        y += pixelSize * 2;
    }
}

QString collapsed(const QString& s) { return s.simplified(); }

}  // namespace

QImage photo(const QStringList& lines, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLines(painter, lines, 40, 60, 120);
    return image;
}

void writePhoto(const QString& path, const QStringList& lines, const char* format) {
    photo(lines).save(path, format);
}

QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient gradient(QPointF(size.width() * 0.3, size.height() * 0.4), std::max(size.width(), size.height()));
    gradient.setColorAt(0, QColor(250, 200, 90));
    gradient.setColorAt(0.5, QColor(60, 140, 200));
    gradient.setColorAt(1, QColor(30, 60, 40));
    // A new QImage has undefined pixels; this opaque fill covers them all before the
    // half-transparent ellipse is blended on top.
    painter.fillRect(image.rect(), gradient);
    QLinearGradient band(0, 0, size.width(), size.height());
    band.setColorAt(0, QColor(255, 255, 255, 90));
    band.setColorAt(1, QColor(0, 0, 0, 90));
    painter.setBrush(band);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size.width() * 0.2, size.height() * 0.2, size.width() * 0.6, size.height() * 0.5));
    return image;
}

void writePdf(const QString& path, const QList<QStringList>& pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The writer already stands on its first page, so only later entries ask for a new one;
        // otherwise the file would begin with a blank page.
        if (i > 0) writer.newPage();
        // 14-point type at 300 dots per inch.
        drawLines(painter, pages[i], 58, 150, 300);
        painter.drawImage(QRect(150, 1800, 2180, 1400), picture(QSize(700, 450)));
    }
}

// Levenshtein distance kept in two rows instead of a full table. "Prva" read as "Prwa" needs one
// edit, which gives 1 - 1/4 = 0.75. The result can fall below zero when far too much text comes
// back.
double characterAccuracy(const QString& expected, const QString& recognised) {
    const QString a = collapsed(expected);
    const QString b = collapsed(recognised);
    std::vector<qsizetype> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) previous[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // After the swap the finished row is in previous, which is why the result is taken from
        // there.
        std::swap(previous, current);
    }
    return a.isEmpty() ? 1.0 : 1.0 - double(previous[b.size()]) / double(a.size());
}

}  // namespace page_samples
