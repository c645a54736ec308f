#include "domain/zip_writer.h"

#include "domain/crc32.h"
#include "domain/little_endian.h"
#include "domain/vector_state.h"

#include <zlib.h>

#include <algorithm>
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

using little_endian::put16;
using little_endian::put32;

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
    if (names_.contains(name.toUtf8())) throw std::invalid_argument("ZIP entry name used twice");
    add(compress(name, bytes, method));
}

void ZipWriter::add(Compressed compressed) {
    Entry entry;
    entry.name = compressed.name.toUtf8();
    if (entry.name.size() > 0xFFFF) throw std::length_error("ZIP entry name too long");
    if (names_.contains(entry.name)) throw std::invalid_argument("ZIP entry name used twice");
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
    names_.insert(entry.name);
    entries_.append(std::move(entry));
}

QByteArray ZipWriter::finish() const {
    QByteArray out;
    out.reserve(qsizetype(archiveSize_));
    QList<std::uint32_t> offsets;
    offsets.reserve(entries_.size());

    for (const Entry& e : entries_) {
        offsets.append(std::uint32_t(out.size()));
        put32(out, 0x04034b50);
        put16(out, kVersion);
        put16(out, kUtf8Names);
        put16(out, e.method == Method::Deflated ? 8 : 0);
        put16(out, dosTime_);
        put16(out, dosDate_);
        put32(out, e.crc);
        put32(out, std::uint32_t(e.stored.size()));
        put32(out, std::uint32_t(e.size));
        put16(out, std::uint32_t(e.name.size()));
        put16(out, 0);  // extra field length
        out.append(e.name);
        out.append(e.stored);
    }

    const auto directory = std::uint32_t(out.size());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        put32(out, 0x02014b50);
        put16(out, kVersion);  // made by
        put16(out, kVersion);  // needed
        put16(out, kUtf8Names);
        put16(out, e.method == Method::Deflated ? 8 : 0);
        put16(out, dosTime_);
        put16(out, dosDate_);
        put32(out, e.crc);
        put32(out, std::uint32_t(e.stored.size()));
        put32(out, std::uint32_t(e.size));
        put16(out, std::uint32_t(e.name.size()));
        put16(out, 0);  // extra field length
        put16(out, 0);  // comment length
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, kPermissions0644);
        put32(out, offsets[i]);
        out.append(e.name);
    }

    const auto directorySize = std::uint32_t(out.size()) - directory;
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // disk of the directory
    put16(out, std::uint32_t(entries_.size()));
    put16(out, std::uint32_t(entries_.size()));
    put32(out, directorySize);
    put32(out, directory);
    put16(out, 0);  // comment length
    return out;
}
