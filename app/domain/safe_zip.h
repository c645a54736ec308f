#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One entry of an archive that passed every check of SafeZip::entries. `data` shares the
// archive's bytes (no copy); `offset` and `compressedSize` locate the stored data in it.
struct ZipEntry {
    QString name;
    QByteArray data;    // the whole archive, shared
    qint64 offset = 0;  // start of the stored data in `data`
    qint64 compressedSize = 0;
    qint64 size = 0;  // declared uncompressed size
    int method = 0;   // 0 stored, 8 deflated
    std::uint32_t crc32 = 0;

    // The stored (possibly compressed) data, a view into `data`.
    QByteArrayView bytes() const { return QByteArrayView(data).sliced(offset, compressedSize); }
};

// Entries in central-directory order, looked up by name.
class ZipEntries {
public:
    void append(ZipEntry entry);
    // Appends unless an entry of that name is there already (false then): one lookup, not two.
    bool appendNew(ZipEntry entry);
    // Room for `count` entries, in the list and in the table, so neither grows on the way.
    void reserve(qsizetype count);
    bool contains(const QString& name) const { return find(name) != nullptr; }
    const ZipEntry* find(const QString& name) const { return find(QStringView(name)); }
    const ZipEntry* find(QStringView name) const;
    const QList<ZipEntry>& list() const { return entries_; }
    qsizetype size() const { return entries_.size(); }

private:
    // The entries' places in a table with open addressing, at most half full (-1 is an empty
    // slot): a deck's thousands of media names are looked up with a faster hash than Qt's and
    // without a node for each.
    static size_t hashOf(QStringView name);
    void place(qsizetype index);
    // Makes the table `tableSize` slots (a power of two) and places every entry again.
    void rebuild(size_t tableSize);
    QList<ZipEntry> entries_;
    std::vector<qsizetype> slots_;
};

// The strict bounded ZIP reader: every check runs before anything is inflated.
class SafeZip {
public:
    // No entry may declare more than this, whatever the limits.
    static constexpr qint64 kMaxEntrySize = 32 * 1024 * 1024;

    struct Limits {
        qint64 maxEntries = 10000;
        qint64 maxExpanded = 64 * 1024 * 1024;
        qint64 maxInput = 32 * 1024 * 1024;
    };

    static ZipEntries entries(const QByteArray& input, const Limits& limits);
    static ZipEntries entries(const QByteArray& input) { return entries(input, Limits{}); }
    // Exactly `entry.size` bytes, checked against the CRC-32; never more output than declared.
    // `watch` sees the output piece by piece while it is inflated and may throw to stop early.
    static QByteArray unpack(const ZipEntry& entry, const std::function<void(const char*, qint64)>& watch = {});
    // `unpack` with the CRC-32 comparison left to the caller, who must make it (`checkCrc`)
    // before anything taken from the bytes is used: for bytes whose CRC-32 can be put together
    // from parts that are checked anyway, as a document file's stored media are.
    static QByteArray unpackDeferringCrc(const ZipEntry& entry);
    // The content of a stored (method 0) entry as a view of the archive's bytes, with every check
    // of `unpack` (the CRC-32 too) but no copy: for content that the caller does not keep.
    static QByteArrayView storedContent(const ZipEntry& entry);
    // `storedContent` without the CRC-32: for content whose CRC-32 was compared before and is
    // compared again whenever it is used.
    static QByteArrayView storedRange(const ZipEntry& entry);
    // Raises unpack's error for damaged data unless `crc` is the entry's CRC-32.
    static void checkCrc(const ZipEntry& entry, std::uint32_t crc);
};
