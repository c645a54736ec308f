#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Word and PowerPoint files made by hand for the tests of the Office readers.
namespace office_samples {

// A .docx whose body holds `bodyXml` (w: elements).
QByteArray docx(const QString& bodyXml);
// One Word paragraph of plain text.
QString paragraph(const QString& text);
// A Word table of one row whose cells hold the texts.
QString tableRow(const QStringList& cells);

// A .pptx with one slide per entry; each entry is the slide's text boxes (empty: a slide without text).
QByteArray pptx(const QList<QStringList>& slides);

}  // namespace office_samples
