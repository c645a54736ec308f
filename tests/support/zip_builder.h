#pragma once

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <optional>

// One entry of a ZipBuilder. Every header field starts from a value consistent with the
// content; set one field to break exactly one rule of the strict reader.
struct ZipBuilderEntry {
    QByteArray name;             // raw bytes, so malformed UTF-8 can be written
    QByteArray content;          // uncompressed content
    std::uint16_t method = 0;    // 0 stored, 8 raw deflate of `content`; any other number keeps `content` as is
    std::uint16_t flags = 0x0800;
    // Flag bit 3 in both headers, zero CRC and sizes in the local header, and a data
    // descriptor (with signature) after the data.
    bool dataDescriptor = false;

    // Overrides; unset means consistent.
    std::optional<QByteArray> localName;
    std::optional<std::uint16_t> localFlags;
    std::optional<std::uint16_t> localMethod;
    std::optional<QByteArray> stored;               // data as written (a hand-made deflate stream, say)
    std::optional<std::uint32_t> crc;               // both headers
    std::optional<std::uint32_t> compressedSize;    // central header
    std::optional<std::uint32_t> size;              // central uncompressed size
    std::optional<std::uint32_t> localSize;         // local uncompressed size
    std::optional<std::uint16_t> nameLength;        // central name length field
    std::optional<std::uint16_t> disk;              // central "disk where the file starts"
    std::optional<std::uint32_t> localOffset;       // central pointer to the local header
    std::optional<std::uint32_t> localSignature;
    std::optional<std::uint32_t> centralSignature;

    QByteArray localExtra;
    QByteArray centralExtra;
    QByteArray comment;          // central file comment
    QByteArray afterCentral;     // stray bytes after this central record, counted in the directory size
};

// Writes ZIP archives field by field for tests: local headers and data in order, the central
// directory, the end record. Not for production use: nothing here is checked.
//
//   ZipBuilder zip;
//   zip.add("a.txt", "hello");
//   zip.add("b.txt", "world", 8).localName = "B.txt";   // names differ between the headers
//   zip.trailing = "x";                                   // a byte after the end record
//   const QByteArray archive = zip.build();
class ZipBuilder {
public:
    // References stay valid while the builder lives.
    ZipBuilderEntry& add(QByteArray name, QByteArray content, std::uint16_t method = 0);
    ZipBuilderEntry& entry(std::size_t index) { return entries_.at(index); }
    std::size_t count() const { return entries_.size(); }

    // End record; unset means consistent.
    std::uint16_t thisDisk = 0;
    std::uint16_t directoryDisk = 0;
    std::optional<std::uint16_t> entriesOnDisk;  // defaults to the total
    std::optional<std::uint16_t> totalEntries;   // defaults to the number of entries
    std::optional<std::uint32_t> directorySize;
    std::optional<std::uint32_t> directoryOffset;
    std::optional<std::uint32_t> endSignature;
    QByteArray comment;                        // end record comment
    std::optional<std::uint16_t> commentLength;
    QByteArray trailing;                       // bytes after the end record's comment

    QByteArray build() const;

    // Raw deflate (no zlib header) of `bytes`.
    static QByteArray deflateRaw(const QByteArray& bytes, int level = 1);
    // Raw deflate of `count` zero bytes, made without holding them: a zip bomb's stream.
    static QByteArray deflatedZeros(qint64 count);
    static std::uint32_t crc32(const QByteArray& bytes);

private:
    std::deque<ZipBuilderEntry> entries_;
};
