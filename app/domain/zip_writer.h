#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_set>

// Our own small ZIP writer over zlib: every header field is fixed by the document and pack
// formats, so the bytes of an archive depend only on its entries (and the entry date).
// Version 2.0 headers, names flagged as UTF-8, sizes and CRC-32 in the local header, no extra
// fields, comments or ZIP64 records, permissions 0644.
class ZipWriter {
public:
    enum class Method { Stored, Deflated };

    // Every entry dated 2000-01-01 00:00:00, so equal entries give equal bytes.
    ZipWriter() = default;
    // Every entry dated with this moment in local time (two-second resolution, 1980 to 2107).
    explicit ZipWriter(const QDateTime& modified);

    // One entry with its CRC-32 computed and its bytes compressed: the costly part of adding an
    // entry, a pure function, so entries may be compressed on several threads and added in order.
    struct Compressed {
        QString name;
        QByteArray stored;
        quint32 crc = 0;
        qint64 size = 0;
        Method method = Method::Stored;
    };
    static Compressed compress(const QString& name, const QByteArray& bytes, Method method);

    // Adds one entry; `Deflated` is raw deflate at the fastest level, `Stored` keeps the bytes
    // as they are. A name used twice, or an entry or archive beyond what 32-bit ZIP fields
    // hold, throws std::invalid_argument or std::length_error.
    void add(const QString& name, const QByteArray& bytes, Method method);
    void add(Compressed entry);
    // The whole archive.
    QByteArray finish() const;

private:
    void add(QByteArray utf8Name, Compressed compressed, bool crcPending = false);

    struct Entry {
        QByteArray name;  // UTF-8
        QByteArray stored;
        quint32 crc = 0;
        qint64 size = 0;
        Method method = Method::Stored;
        // A stored entry's CRC-32 is computed as `finish` copies it, while its bytes are in cache.
        bool crcPending = false;
    };
    QList<Entry> entries_;
    // Views of the entries' own names, whose bytes stay where they are as the list grows; a
    // faster hash than Qt's for the thousands of names of a deck's media.
    std::unordered_set<std::string_view> names_;
    qint64 archiveSize_ = 22;
    std::uint16_t dosTime_ = 0;
    std::uint16_t dosDate_ = 0x2821;
};
