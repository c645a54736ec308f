#include "domain/safe_zip.h"

#include "domain/format_error.h"
#include "domain/text.h"

#include <zlib.h>

#include <algorithm>
#include <new>

void ZipEntries::append(ZipEntry entry) {
    index_.insert(entry.name, entries_.size());
    entries_.append(std::move(entry));
}

const ZipEntry* ZipEntries::find(const QString& name) const {
    const auto it = index_.constFind(name);
    return it == index_.constEnd() ? nullptr : &entries_[*it];
}

namespace {

constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kMaxComment = 0xFFFF;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr int kEncryptedFlag = 0x0001;
constexpr int kDataDescriptorFlag = 0x0008;
constexpr qsizetype kInflateSlice = 64 * 1024;

[[noreturn]] void fail(const char16_t* sentence) { throw FormatError(QString::fromUtf16(sentence)); }

// Little-endian reads; every caller has checked that the bytes lie inside the input.
struct Reader {
    const unsigned char* p;
    std::uint32_t u16(qint64 at) const { return p[at] | (std::uint32_t(p[at + 1]) << 8); }
    std::uint32_t u32(qint64 at) const { return u16(at) | (u16(at + 2) << 16); }
};

// Output of unpack: exactly the declared size is allocated once, and a stream that would
// produce more fails on the first chunk that crosses it.
class BoundedBytes {
public:
    explicit BoundedBytes(qint64 limit) : bytes_(qsizetype(limit), Qt::Uninitialized) {}

    void add(const char* chunk, qint64 length) {
        if (length > qint64(bytes_.size()) - held_) fail(u"Raspakirani zapis prelazi dopuštenu veličinu.");
        std::copy_n(chunk, length, bytes_.data() + held_);
        held_ += length;
    }
    // Room left, for writing straight into the buffer.
    char* tail() { return bytes_.data() + held_; }
    qint64 room() const { return qint64(bytes_.size()) - held_; }
    void grew(qint64 length) { held_ += length; }
    qint64 held() const { return held_; }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
    qint64 held_ = 0;
};

void inflateInto(QByteArrayView input, BoundedBytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct Closer {
        z_stream* z;
        ~Closer() { inflateEnd(z); }
    } closer{&z};

    const auto* in = reinterpret_cast<const Bytef*>(input.data());
    qint64 fed = 0;
    for (;;) {
        if (z.avail_in == 0 && fed < input.size()) {
            const qint64 slice = std::min<qint64>(kInflateSlice, input.size() - fed);
            z.next_in = const_cast<Bytef*>(in + fed);
            z.avail_in = uInt(slice);
            fed += slice;
        }
        // Inflate straight into the remaining room; once it is full, a small probe shows
        // whether the stream wants to give more than was declared.
        char probe[64];
        const bool full = out.room() == 0;
        z.next_out = reinterpret_cast<Bytef*>(full ? probe : out.tail());
        z.avail_out = full ? uInt(sizeof probe) : uInt(std::min<qint64>(out.room(), 1 << 30));
        const uInt before = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = before - z.avail_out;
        if (full)
            out.add(probe, produced);  // fails unless the stream produced nothing more
        else
            out.grew(produced);
        if (rc == Z_STREAM_END) return;
        if (rc == Z_OK) continue;
        // No progress: either the next slice is due, or the stream is cut short or broken.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed < input.size()) continue;
        fail(u"Sažeti podaci ZIP zapisa su oštećeni.");
    }
}

}  // namespace

ZipEntries SafeZip::entries(const QByteArray& input, const Limits& limits) {
    const qint64 length = input.size();
    if (length < kEndRecordSize || length > limits.maxInput)
        fail(u"Arhiva nije valjana ili prelazi dopuštenu veličinu.");
    const Reader r{reinterpret_cast<const unsigned char*>(input.constData())};

    // The highest end record whose comment reaches exactly to the end of the input.
    qint64 end = -1;
    const qint64 lowest = std::max<qint64>(0, length - kEndRecordSize - kMaxComment);
    for (qint64 at = length - kEndRecordSize; at >= lowest; --at) {
        if (r.u32(at) == kEndSignature && at + kEndRecordSize + r.u16(at + 20) == length) {
            end = at;
            break;
        }
    }
    if (end < 0) fail(u"Nepodržana ZIP struktura.");
    const qint64 total = r.u16(end + 10);
    if (r.u16(end + 4) != 0 || r.u16(end + 6) != 0 || r.u16(end + 8) != total) fail(u"Nepodržana ZIP struktura.");
    const qint64 directorySize = r.u32(end + 12);
    const qint64 directory = r.u32(end + 16);
    if (total > limits.maxEntries || directory + directorySize != end)
        fail(u"ZIP arhiva je prevelika ili neispravna.");

    ZipEntries result;
    qint64 at = directory;
    qint64 expanded = 0;
    for (qint64 i = 0; i < total; ++i) {
        if (at + kCentralHeaderSize > end || r.u32(at) != kCentralSignature) fail(u"Oštećena ZIP arhiva.");
        const std::uint32_t flags = r.u16(at + 8);
        const int method = int(r.u16(at + 10));
        const std::uint32_t crc = r.u32(at + 16);
        const qint64 compressedSize = r.u32(at + 20);
        const qint64 size = r.u32(at + 24);
        const qint64 nameLength = r.u16(at + 28);
        const qint64 extraLength = r.u16(at + 30);
        const qint64 commentLength = r.u16(at + 32);
        const std::uint32_t disk = r.u16(at + 34);
        const qint64 local = r.u32(at + 42);

        expanded += size;
        if (size > kMaxEntrySize || expanded > limits.maxExpanded || (flags & kEncryptedFlag))
            fail(u"ZIP arhiva je šifrirana ili prevelika nakon raspakiravanja.");

        if (local + kLocalHeaderSize > end || r.u32(local) != kLocalSignature) fail(u"Neispravan ZIP zapis.");
        const std::uint32_t localFlags = r.u16(local + 6);
        const int localMethod = int(r.u16(local + 8));
        if (!(localFlags & kDataDescriptorFlag) && r.u32(local + 22) != size) fail(u"Neispravan ZIP zapis.");

        const qint64 localNameLength = r.u16(local + 26);
        const qint64 dataStart = local + kLocalHeaderSize + localNameLength + r.u16(local + 28);
        const qint64 dataEnd = dataStart + compressedSize;
        if (at + kCentralHeaderSize + nameLength > end || dataEnd > directory || (method != 0 && method != 8) ||
            localMethod != method || localFlags != flags || disk != 0)
            fail(u"Nepodržan ili oštećen ZIP zapis.");

        // The local name lies before the data, which ends inside the input.
        const QString name = text::decodeUtf8Strict(input.constData() + at + kCentralHeaderSize, nameLength);
        const QString localName =
            text::decodeUtf8Strict(input.constData() + local + kLocalHeaderSize, localNameLength);
        if (name != localName) fail(u"Nazivi ZIP zapisa se ne podudaraju.");
        if (result.contains(name)) fail(u"Ponovljeni ZIP zapis.");

        ZipEntry entry;
        entry.name = name;
        entry.data = input;
        entry.offset = dataStart;
        entry.compressedSize = compressedSize;
        entry.size = size;
        entry.method = method;
        entry.crc32 = crc;
        result.append(std::move(entry));
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    if (at != directory + directorySize) fail(u"Neispravan ZIP imenik.");
    return result;
}

QByteArray SafeZip::unpack(const ZipEntry& entry) {
    // An entry made by hand rather than by `entries` must still point inside its data.
    if (entry.offset < 0 || entry.compressedSize < 0 || entry.offset > entry.data.size() - entry.compressedSize ||
        entry.size < 0 || entry.size > kMaxEntrySize || (entry.method != 0 && entry.method != 8))
        fail(u"Oštećen ZIP zapis.");

    BoundedBytes out(entry.size);
    const QByteArrayView stored = entry.bytes();
    if (entry.method == 8)
        inflateInto(stored, out);
    else
        out.add(stored.data(), stored.size());

    if (out.held() != entry.size) fail(u"Oštećen ZIP zapis.");
    QByteArray bytes = out.take();
    const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size()));
    if (crc != entry.crc32) fail(u"Oštećen ZIP zapis.");
    return bytes;
}
