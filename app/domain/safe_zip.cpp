/*
 * Reads a ZIP archive in two stages. `entries` finds the end record, walks the central directory,
 * compares each record with its local header and collects the results in a list with a hash table
 * over the names, inflating nothing. The unpacking functions later take one such entry, check its
 * bounds again and return its content as a copy or a view. Entries share the archive's bytes, and
 * a check that does not hold ends the call through `fail`.
 */
#include "domain/safe_zip.h"

#include "domain/crc32.h"
#include "domain/format_error.h"
#include "domain/raw_inflate.h"
#include "domain/text.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

size_t ZipEntries::hashOf(QStringView name) {
    return std::hash<std::u16string_view>{}(std::u16string_view(name.utf16(), size_t(name.size())));
}

// The entry must already be in the list, since its name is read from there. Collisions move on to
// the next slot, and the search relies on finding one that is empty.
void ZipEntries::place(qsizetype index) {
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(entries_[index].name) & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = index;
}

void ZipEntries::append(ZipEntry entry) {
    // A name given again takes the place of the first in lookups, as an insert into a map does.
    if (const ZipEntry* same = find(entry.name)) {
        // Taken as an index before the append, which may move the list and leave `same` dangling.
        const qsizetype at = same - entries_.constData();
        entries_.append(std::move(entry));
        const size_t mask = slots_.size() - 1;
        // The new entry has the same name and so the same hash; probing from there passes the slot
        // that holds the old index.
        for (size_t i = hashOf(entries_.last().name) & mask;; i = (i + 1) & mask)
            if (slots_[i] == at) {
                slots_[i] = entries_.size() - 1;
                return;
            }
    }
    entries_.append(std::move(entry));
    if (2 * static_cast<size_t>(entries_.size()) >= slots_.size()) {
        rebuild(std::max<size_t>(16, 4 * static_cast<size_t>(entries_.size())));
    } else {
        place(entries_.size() - 1);
    }
}

void ZipEntries::rebuild(size_t tableSize) {
    slots_.assign(tableSize, -1);
    for (qsizetype i = 0; i < entries_.size(); ++i) place(i);
}

// Room is made before probing, because a rebuild would make the slot found useless. The probe then
// serves twice: it meets an equal name, or it stops at the empty slot where the new one belongs.
// The first entry creates 16 slots; the eighth gives 2 * 8 >= 16 and grows the table to 32.
bool ZipEntries::appendNew(ZipEntry entry) {
    const size_t count = static_cast<size_t>(entries_.size()) + 1;
    if (2 * count >= slots_.size()) rebuild(std::bit_ceil(std::max<size_t>(16, 4 * count)));
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(entry.name) & mask;
    for (; slots_[i] >= 0; i = (i + 1) & mask)
        if (entries_[slots_[i]].name == entry.name) return false;
    entries_.append(std::move(entry));
    slots_[i] = entries_.size() - 1;
    return true;
}

void ZipEntries::reserve(qsizetype count) {
    entries_.reserve(count);
    // `bit_ceil` gives the power of two that masking needs: 100 entries ask for 400 slots and get
    // 512. A table that is already larger is kept.
    const size_t wanted = std::bit_ceil(std::max<size_t>(16, 4 * static_cast<size_t>(count)));
    if (wanted > slots_.size()) rebuild(wanted);
}

const ZipEntry* ZipEntries::find(QStringView name) const {
    // Without this, the mask of an empty table would wrap around to all ones and the first probe
    // would read outside it.
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(name) & mask; slots_[i] >= 0; i = (i + 1) & mask)
        if (entries_[slots_[i]].name == name) return &entries_[slots_[i]];
    return nullptr;
}

namespace {

constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
// The comment's length is a 16-bit field, which bounds how far back the end record can lie.
constexpr qint64 kMaxComment = 0xFFFF;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr int kEncryptedFlag = 0x0001;
constexpr int kDataDescriptorFlag = 0x0008;
constexpr const char16_t* kTooLong = u"Raspakirani zapis prelazi dopuštenu veličinu.";

// Little-endian reads; every caller has checked that the bytes lie inside the input.
struct Reader {
    const unsigned char* p;
    std::uint32_t u16(qint64 at) const { return p[at] | (std::uint32_t(p[at + 1]) << 8); }
    std::uint32_t u32(qint64 at) const { return u16(at) | (u16(at + 2) << 16); }
};

}  // namespace

ZipEntries SafeZip::entries(const QByteArray& input, const Limits& limits) {
    const qint64 length = input.size();
    if (length < kEndRecordSize || length > limits.maxInput)
        fail(u"Arhiva nije valjana ili prelazi dopuštenu veličinu.");
    const Reader r{reinterpret_cast<const unsigned char*>(input.constData())};

    // The highest end record whose comment reaches exactly to the end of the input.
    qint64 end = -1;
    // Searches backwards from the last place where the record fits. In a 1000-byte archive with a
    // 10-byte comment the search starts at 978 and matches at 968, as 968 + 22 + 10 = 1000. A
    // signature that merely occurs inside the comment is passed over unless its own length field
    // fits too.
    const qint64 lowest = std::max<qint64>(0, length - kEndRecordSize - kMaxComment);
    for (qint64 at = length - kEndRecordSize; at >= lowest; --at) {
        if (r.u32(at) == kEndSignature && at + kEndRecordSize + r.u16(at + 20) == length) {
            end = at;
            break;
        }
    }
    if (end < 0) fail(u"Nepodržana ZIP struktura.");
    const qint64 total = r.u16(end + 10);
    // Accepts single-volume archives alone: both disk numbers are 0, and the count for this disk
    // equals the total.
    if (r.u16(end + 4) != 0 || r.u16(end + 6) != 0 || r.u16(end + 8) != total) fail(u"Nepodržana ZIP struktura.");
    const qint64 directorySize = r.u32(end + 12);
    const qint64 directory = r.u32(end + 16);
    // The directory must end exactly where the end record begins. The fields are 32-bit values
    // held in 64 bits, so the sum cannot overflow.
    if (total > limits.maxEntries || directory + directorySize != end) fail(u"ZIP arhiva je prevelika ili neispravna.");

    ZipEntries result;
    result.reserve(total);  // at most maxEntries, checked above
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

        // Adds up declared sizes, before anything is inflated; `expand` later holds each entry to
        // its own declaration.
        expanded += size;
        if (size > kMaxEntrySize || expanded > limits.maxExpanded || (flags & kEncryptedFlag))
            fail(u"ZIP arhiva je šifrirana ili prevelika nakon raspakiravanja.");

        if (local + kLocalHeaderSize > end || r.u32(local) != kLocalSignature) fail(u"Neispravan ZIP zapis.");
        const std::uint32_t localFlags = r.u16(local + 6);
        const int localMethod = int(r.u16(local + 8));
        // With a data descriptor the sizes follow the data and the local field need not hold them,
        // so the comparison is skipped. The size from the central directory is used either way.
        if (!(localFlags & kDataDescriptorFlag) && r.u32(local + 22) != size) fail(u"Neispravan ZIP zapis.");

        const qint64 localNameLength = r.u16(local + 26);
        // The local header has its own name and extra lengths, which may differ from the central
        // ones, so the data's start must be computed from these.
        const qint64 dataStart = local + kLocalHeaderSize + localNameLength + r.u16(local + 28);
        const qint64 dataEnd = dataStart + compressedSize;
        // Data has to end before the directory starts. Together with the name check this keeps
        // both names and the data inside the input before they are read below.
        if (at + kCentralHeaderSize + nameLength > end || dataEnd > directory || (method != 0 && method != 8) ||
            localMethod != method || localFlags != flags || disk != 0)
            fail(u"Nepodržan ili oštećen ZIP zapis.");

        // The local name lies before the data, which ends inside the input. Names of the same
        // bytes are decoded once; strict UTF-8 gives other bytes another name or a failure.
        const char* const centralName = input.constData() + at + kCentralHeaderSize;
        const char* const ownName = input.constData() + local + kLocalHeaderSize;
        const QString name = text::decodeUtf8Strict(centralName, nameLength);
        if (nameLength != localNameLength || std::memcmp(centralName, ownName, size_t(nameLength)) != 0) {
            const QString localName = text::decodeUtf8Strict(ownName, localNameLength);
            if (name != localName) fail(u"Nazivi ZIP zapisa se ne podudaraju.");
        }
        ZipEntry entry;
        entry.name = name;
        entry.data = input;
        entry.offset = dataStart;
        entry.compressedSize = compressedSize;
        entry.size = size;
        entry.method = method;
        entry.crc32 = crc;
        if (!result.appendNew(std::move(entry))) fail(u"Ponovljeni ZIP zapis.");
        // The extra field and comment are not checked here; if they reach too far, the next pass
        // or the comparison after the loop fails.
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    if (at != directory + directorySize) fail(u"Neispravan ZIP imenik.");
    return result;
}

namespace {

// An entry made by hand rather than by `entries` must still point inside its data.
void checkBounds(const ZipEntry& entry) {
    // Subtracting avoids an overflow in `offset + compressedSize`. With 100 bytes of data and 30
    // compressed, offset 70 passes and 71 fails; a compressed size above 100 makes the right side
    // negative and fails for any offset.
    if (entry.offset < 0 || entry.compressedSize < 0 || entry.offset > entry.data.size() - entry.compressedSize ||
        entry.size < 0 || entry.size > SafeZip::kMaxEntrySize || (entry.method != 0 && entry.method != 8))
        fail(u"Oštećen ZIP zapis.");
}

// `watch` receives output before the final size and CRC-32 are compared, so what it gathers is
// provisional until this returns.
QByteArray expand(const ZipEntry& entry, const std::function<void(const char*, qint64)>& watch, bool checkCrc) {
    checkBounds(entry);
    // Exactly the declared size is allocated once; a stream that would give more fails.
    QByteArray bytes(qsizetype(entry.size), Qt::Uninitialized);
    if (entry.method == 8) {
        const RawInflate inflated = inflateRaw(entry.bytes(), bytes.data(), entry.size, watch);
        if (inflated.outcome == RawInflate::Outcome::TooLong) fail(kTooLong);
        if (inflated.outcome != RawInflate::Outcome::Complete) fail(u"Sažeti podaci ZIP zapisa su oštećeni.");
        // A stream that ends early leaves the tail of the buffer uninitialized, so the bytes must
        // not be returned.
        if (inflated.produced != entry.size) fail(u"Oštećen ZIP zapis.");
    } else {
        const QByteArrayView stored = entry.bytes();
        // Has to come before the copy, which would otherwise write past the buffer of `entry.size`
        // bytes.
        if (stored.size() > entry.size) fail(kTooLong);
        std::copy_n(stored.data(), stored.size(), bytes.data());
        if (watch) watch(bytes.constData(), stored.size());
        if (stored.size() != entry.size) fail(u"Oštećen ZIP zapis.");
    }
    if (checkCrc) SafeZip::checkCrc(entry, crc32Of(bytes.constData(), bytes.size()));
    return bytes;
}

}  // namespace

QByteArray SafeZip::unpack(const ZipEntry& entry, const std::function<void(const char*, qint64)>& watch) {
    return expand(entry, watch, true);
}

QByteArray SafeZip::unpackDeferringCrc(const ZipEntry& entry) { return expand(entry, {}, false); }

// The view points into the archive's bytes and owns nothing, so `entry.data` or another array
// sharing it must outlive the view. Deflated entries are refused, as their stored bytes are not
// their content.
QByteArrayView SafeZip::storedRange(const ZipEntry& entry) {
    checkBounds(entry);
    if (entry.method != 0) fail(u"Oštećen ZIP zapis.");
    // A stored entry's data is its content: exactly the declared size.
    const QByteArrayView stored = entry.bytes();
    if (stored.size() > entry.size) fail(kTooLong);
    if (stored.size() != entry.size) fail(u"Oštećen ZIP zapis.");
    return stored;
}

QByteArrayView SafeZip::storedContent(const ZipEntry& entry) {
    const QByteArrayView stored = storedRange(entry);
    checkCrc(entry, crc32Of(stored.data(), stored.size()));
    return stored;
}

void SafeZip::checkCrc(const ZipEntry& entry, std::uint32_t crc) {
    if (crc != entry.crc32) fail(u"Oštećen ZIP zapis.");
}
