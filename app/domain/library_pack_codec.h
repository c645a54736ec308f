#pragma once

#include "domain/library_pack.h"
#include "domain/zip_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>

#include <functional>

// The area pack file (".skribbetpack"): a ZIP archive of at most 100 MiB holding "manifest.json"
// first, then "sets/<deck id>.skribbet" for each deck in pack order, every entry deflated at the
// fastest level.
class LibraryPackCodec {
public:
    static constexpr qint64 kMaxPackBytes = 100 * 1024 * 1024;

    // Starts deflating one entry (ZipWriter::compress, Deflated); the archive holds the entries in
    // the order they were started. Started on workers, the next deck is encoded meanwhile.
    using Deflate = std::function<QFuture<ZipWriter::Compressed>(const QString& name, const QByteArray& bytes)>;
    // Deflates the entry on the calling thread.
    static QFuture<ZipWriter::Compressed> deflateHere(const QString& name, const QByteArray& bytes);

    // The pack file; its entries are dated `written` in local time and deflated one after another.
    static QByteArray encode(const LibraryPack& pack, const QDateTime& written = QDateTime::currentDateTime());
    // The same bytes, with the entries deflated as `deflate` starts them.
    static QByteArray encode(const LibraryPack& pack, const QDateTime& written, const Deflate& deflate);
    // A validated pack. Format errors pass through with their sentences; any other fault of the
    // file becomes "Paket je oštećen ili nepodržan.".
    static LibraryPack decode(const QByteArray& bytes);

    static QString documentPath(const QString& documentId);
};
