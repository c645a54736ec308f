#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Pages with known text for the page reader's tests, drawn by the tests themselves.
namespace page_samples {

// A white page with the lines in large dark type, one under the other.
QImage photo(const QStringList& lines, QSize size = QSize(1400, 1000));
void writePhoto(const QString& path, const QStringList& lines, const char* format = "PNG");
// A picture without text: soft colour gradients, which no recogniser reads as words.
QImage picture(QSize size);
// An A4 PDF with one page per entry, each holding its lines and a picture in its lower half.
void writePdf(const QString& path, const QList<QStringList>& pages);

// The share of the expected characters that came back, 1 - edit distance / expected length,
// with white-space runs made single spaces on both sides.
double characterAccuracy(const QString& expected, const QString& recognised);

}  // namespace page_samples
