#include "domain/zip_writer.h"

#include "domain/crc32.h"
#include "domain/vector_state.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint32_t kPermissions0644 = 0644u << 16;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kMax32 = 0xFFFFFFFFll;
constexpr qint64 kMaxEntries = 0xFFFF;

// One deflate state for each thread, reset for every entry rather than made anew: its tables then
// stay where they are, and deflating does not depend on where the allocator puts new ones (some
// places made it several times slower). A reset stream writes what a new one writes.
class FastestDeflater {
public:
    FastestDeflater() {
        if (deflateInit2(&z_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    }
    ~FastestDeflater() { deflateEnd(&z_); }
    FastestDeflater(const FastestDeflater&) = delete;
    FastestDeflater& operator=(const FastestDeflater&) = delete;

    QByteArray deflate(const QByteArray& bytes) {
        if (::deflateReset(&z_) != Z_OK) throw std::runtime_error("deflate failed");
        const uLong bound = deflateBound(&z_, uLong(bytes.size()));
        if (bound > uLong(kMax32)) throw std::length_error("ZIP archive too large");
        // Into room kept with the state (the bound is far more than a compressible text needs),
        // then copied out at its length.
        if (room_.size() < bound) room_.resize(bound);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z_.avail_in = uInt(bytes.size());
        z_.next_out = room_.data();
        z_.avail_out = uInt(bound);
        clearUpperVectorState();
        const int rc = ::deflate(&z_, Z_FINISH);
        // deflateBound guarantees room for the whole stream in one call.
        if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
        QByteArray out(reinterpret_cast<const char*>(room_.data()), qsizetype(z_.total_out));
        // Room for a very large entry is not kept.
        if (room_.size() > kKeptRoom) room_ = {};
        return out;
    }

private:
    static constexpr uLong kKeptRoom = 4 * 1024 * 1024;
    z_stream z_{};
    std::vector<Bytef> room_;
};

QByteArray deflateFastest(const QByteArray& bytes) {
    static thread_local FastestDeflater deflater;
    return deflater.deflate(bytes);
}

}  // namespace

ZipWriter::ZipWriter(const QDateTime& modified) {
    const QDateTime local = modified.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (d.year() < 1980) {
        dosDate_ = (1 << 5) | 1;  // 1980-01-01 00:00:00, the earliest the field holds
        dosTime_ = 0;
    } else if (d.year() > 2107) {
        dosDate_ = std::uint16_t((127 << 9) | (12 << 5) | 31);
        dosTime_ = std::uint16_t((23 << 11) | (59 << 5) | 29);
    } else {
        dosDate_ = std::uint16_t(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
        dosTime_ = std::uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    }
}

ZipWriter::Compressed ZipWriter::compress(const QString& name, const QByteArray& bytes, Method method) {
    if (bytes.size() > kMax32) throw std::length_error("ZIP archive too large");
    Compressed entry;
    entry.name = name;
    entry.size = bytes.size();
    entry.method = method;
    entry.crc = crc32Of(bytes.constData(), bytes.size());
    entry.stored = method == Method::Deflated ? deflateFastest(bytes) : bytes;
    return entry;
}

void ZipWriter::add(const QString& name, const QByteArray& bytes, Method method) {
    // A name used twice fails before anything is compressed.
    QByteArray utf8 = name.toUtf8();
    if (names_.count(std::string_view(utf8.constData(), size_t(utf8.size()))))
        throw std::invalid_argument("ZIP entry name used twice");
    if (method == Method::Stored) {
        // Its CRC-32 waits for `finish`, which reads the bytes anyway: a deck's thousands of media
        // are then read from memory once rather than twice.
        if (bytes.size() > kMax32) throw std::length_error("ZIP archive too large");
        Compressed entry;
        entry.size = bytes.size();
        entry.stored = bytes;
        add(std::move(utf8), std::move(entry), true);
        return;
    }
    Compressed entry = compress(QString(), bytes, method);
    add(std::move(utf8), std::move(entry));
}

void ZipWriter::add(Compressed compressed) {
    QByteArray utf8 = compressed.name.toUtf8();
    add(std::move(utf8), std::move(compressed));
}

void ZipWriter::add(QByteArray utf8Name, Compressed compressed, bool crcPending) {
    Entry entry;
    entry.crcPending = crcPending;
    entry.name = std::move(utf8Name);
    if (entry.name.size() > 0xFFFF) throw std::length_error("ZIP entry name too long");
    const std::string_view name(entry.name.constData(), size_t(entry.name.size()));
    if (names_.count(name)) throw std::invalid_argument("ZIP entry name used twice");
    if (entries_.size() >= kMaxEntries || compressed.size > kMax32) throw std::length_error("ZIP archive too large");
    entry.size = compressed.size;
    entry.method = compressed.method;
    entry.crc = compressed.crc;
    entry.stored = std::move(compressed.stored);
    if (entry.stored.size() > kMax32) throw std::length_error("ZIP archive too large");

    const qint64 grown =
        archiveSize_ + kLocalHeaderSize + kCentralHeaderSize + 2 * entry.name.size() + entry.stored.size();
    // Every offset and the directory's end must fit the 32-bit fields.
    if (grown > kMax32) throw std::length_error("ZIP archive too large");
    archiveSize_ = grown;
    entries_.append(std::move(entry));
    names_.insert(name);
}

namespace {

// Little-endian fields written in place into an archive sized beforehand: thousands of small
// entries made the appends of each header field cost more than copying the entries' bytes.
struct Cursor {
    char* p;
    void u16(std::uint32_t v) {
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p += 2;
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const QByteArray& b) {
        if (b.isEmpty()) return;
        std::memcpy(p, b.constData(), size_t(b.size()));
        p += b.size();
    }
};

}  // namespace

QByteArray ZipWriter::finish() const {
    // archiveSize_ counts every header, name and entry and the end record, as written below.
    QByteArray out(qsizetype(archiveSize_), Qt::Uninitialized);
    char* const start = out.data();
    Cursor c{start};
    QList<std::uint32_t> offsets, crcs;
    offsets.reserve(entries_.size());
    crcs.reserve(entries_.size());

    for (const Entry& e : entries_) {
        offsets.append(std::uint32_t(c.p - start));
        c.u32(0x04034b50);
        c.u16(kVersion);
        c.u16(kUtf8Names);
        c.u16(e.method == Method::Deflated ? 8 : 0);
        c.u16(dosTime_);
        c.u16(dosDate_);
        Cursor crcField{c.p};
        c.u32(e.crc);
        c.u32(std::uint32_t(e.stored.size()));
        c.u32(std::uint32_t(e.size));
        c.u16(std::uint32_t(e.name.size()));
        c.u16(0);  // extra field length
        c.bytes(e.name);
        const char* const data = c.p;
        c.bytes(e.stored);
        std::uint32_t crc = e.crc;
        if (e.crcPending) {
            crc = crc32Of(data, e.stored.size());
            crcField.u32(crc);
        }
        crcs.append(crc);
    }

    const auto directory = std::uint32_t(c.p - start);
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        c.u32(0x02014b50);
        c.u16(kVersion);  // made by
        c.u16(kVersion);  // needed
        c.u16(kUtf8Names);
        c.u16(e.method == Method::Deflated ? 8 : 0);
        c.u16(dosTime_);
        c.u16(dosDate_);
        c.u32(crcs[i]);
        c.u32(std::uint32_t(e.stored.size()));
        c.u32(std::uint32_t(e.size));
        c.u16(std::uint32_t(e.name.size()));
        c.u16(0);  // extra field length
        c.u16(0);  // comment length
        c.u16(0);  // disk
        c.u16(0);  // internal attributes
        c.u32(kPermissions0644);
        c.u32(offsets[i]);
        c.bytes(e.name);
    }

    const auto directorySize = std::uint32_t(c.p - start) - directory;
    c.u32(0x06054b50);
    c.u16(0);  // this disk
    c.u16(0);  // disk of the directory
    c.u16(std::uint32_t(entries_.size()));
    c.u16(std::uint32_t(entries_.size()));
    c.u32(directorySize);
    c.u32(directory);
    c.u16(0);  // comment length
    if (c.p != start + out.size()) throw std::logic_error("ZIP archive size miscounted");
    return out;
}
