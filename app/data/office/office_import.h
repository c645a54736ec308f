#pragma once

#include "domain/skrib_document.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

// A Word or PowerPoint file as picked: its name (bare or a path) and its bytes.
struct OfficeFile {
    QString name;
    QByteArray bytes;
};

// A new text-only deck from a modern Word (.docx) or PowerPoint (.pptx) file: headings with
// their paragraphs, table rows and slides become cards. Blocking, for a worker; raises
// FormatError with the sentence to show.
SkribDocument importOfficeFile(const OfficeFile& file);
// The same on a background worker.
QFuture<SkribDocument> importOfficeFileAsync(OfficeFile file);

// The reader behind importOfficeFile.
class OfficeImport {
public:
    OfficeImport() = delete;

    static SkribDocument decode(const QString& fileName, const QByteArray& bytes);
};
