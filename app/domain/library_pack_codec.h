#pragma once

#include "domain/library_pack.h"

#include <QByteArray>
#include <QDateTime>

// The area pack file (".skribbetpack"): a ZIP archive of at most 100 MiB holding "manifest.json"
// first, then "sets/<deck id>.skribbet" for each deck in pack order, every entry deflated at the
// fastest level.
class LibraryPackCodec {
public:
    static constexpr qint64 kMaxPackBytes = 100 * 1024 * 1024;

    // The pack file; its entries are dated `written` in local time.
    static QByteArray encode(const LibraryPack& pack, const QDateTime& written = QDateTime::currentDateTime());
    // A validated pack. Format errors pass through with their sentences; any other fault of the
    // file becomes "Paket je oštećen ili nepodržan.".
    static LibraryPack decode(const QByteArray& bytes);

    static QString documentPath(const QString& documentId);
};
