/*
 * Builds archives in memory that are small when compressed but cost a lot of work to read. Two
 * hold a manifest of deeply nested JSON brackets, and the third is a presentation whose slide list
 * points at one large slide again and again. The contents are made as plain bytes, deflated into
 * ready entries, then handed to a ZipWriter whose finish() returns the archive. Nothing is kept
 * between calls, and a zlib failure ends in an exception.
 */
#include "support/crafted_files.h"

#include "domain/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace crafted {

namespace {

// Two halves of 16777152 brackets make 33554304 bytes, 128 short of 32 MiB (33554432).
constexpr qint64 kNestedManifestHalf = 16 * 1024 * 1024 - 64;

// An entry deflated at level 9, which shrinks long runs about a thousandfold.
ZipWriter::Compressed deflatedEntry(const QString& name, const QByteArray& bytes) {
    z_stream z{};
    // Negative window bits give raw deflate data without a zlib header or trailer, the form a ZIP
    // entry holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // deflateBound gives the worst-case size, so the single deflate call below can finish without
    // more output space.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // The state is freed before the result is checked, so the throw below does not leak it.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.truncate(qsizetype(z.total_out));
    ZipWriter::Compressed entry;
    entry.name = name;
    entry.stored = out;
    // ZIP records the checksum and size of the unpacked bytes, not of the deflated ones.
    entry.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())));
    entry.size = bytes.size();
    entry.method = ZipWriter::Method::Deflated;
    return entry;
}

QByteArray archiveWithManifest(const QByteArray& manifest) {
    ZipWriter zip;
    zip.add(deflatedEntry(QStringLiteral("manifest.json"), manifest));
    return zip.finish();
}

}  // namespace

QByteArray nestedArrays(qint64 depth, const QByteArray& inner) {
    return QByteArray(qsizetype(depth), '[') + inner + QByteArray(qsizetype(depth), ']');
}

QByteArray nestedJsonDeck() { return archiveWithManifest(nestedArrays(kNestedManifestHalf)); }

QByteArray nestedJsonPack() {
    // A pack holds its manifest under the same name; the reader meets it before any deck.
    return archiveWithManifest(nestedArrays(kNestedManifestHalf));
}

// With the defaults, a reader that handles the slide's text once per reference goes through 4000 x
// 4 MiB, about 15.6 GiB, from one stored slide.
QByteArray repeatedSlidePresentation(int references, qint64 slideTextBytes, int padding) {
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>)"
        R"(</Relationships>)";
    QByteArray presentation =
        R"(<?xml version="1.0" encoding="UTF-8"?><p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><p:sldIdLst>)";
    // The slide ids differ (256, 257 and so on, 256 being the lowest PresentationML allows), but
    // the relationship stays rId1, so each reference leads to slide1.xml.
    for (int i = 0; i < references; ++i)
        presentation += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"rId1\"/>";
    presentation += "</p:sldIdLst></p:presentation>";
    const QByteArray slide =
        R"(<?xml version="1.0" encoding="UTF-8"?><p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
        R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>)" +
        QByteArray(qsizetype(slideTextBytes), 'x') + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";

    ZipWriter zip;
    zip.add(deflatedEntry(QStringLiteral("ppt/_rels/presentation.xml.rels"), rels));
    zip.add(deflatedEntry(QStringLiteral("ppt/presentation.xml"), presentation));
    zip.add(deflatedEntry(QStringLiteral("ppt/slides/slide1.xml"), slide));
    for (int i = 0; i < padding; ++i) zip.add(QStringLiteral("ppt/media/unused%1.bin").arg(i), QByteArray(), ZipWriter::Method::Stored);
    return zip.finish();
}

}  // namespace crafted
