/*
 * Implements a handle to immutable bytes that lie either in memory or in a range of a file source.
 * Copies of a handle share one `Data` block. Reads from a file compare the CRC-32 and mark the
 * source as damaged when it differs, while the SHA-256 of bytes in memory is computed on first
 * request and then kept for all handles to the block.
 */
#include "domain/shared_bytes.h"

#include "domain/byte_source.h"
#include "domain/crc32.h"
#include "domain/format_error.h"
#include "domain/sha256.h"

#include <algorithm>

SharedBytes::SharedBytes(QByteArray bytes) : data_(std::make_shared<const Data>(std::move(bytes))) {}

SharedBytes::SharedBytes(QByteArray bytes, QString sha256Hex)
    : data_(std::make_shared<const Data>(std::move(bytes), std::move(sha256Hex))) {}

// For a file range `bytes` holds just this lead, at most `kLeadSize` long, and not the content.
SharedBytes::SharedBytes(std::shared_ptr<const ByteSource> source, qint64 offset, qint64 size, std::uint32_t crc32,
                         QString sha256Hex, QByteArrayView lead)
    : data_(std::make_shared<const Data>(Range{std::move(source), offset, crc32}, size, std::move(sha256Hex),
                                         lead.first(std::min(lead.size(), kLeadSize)).toByteArray())) {}

bool SharedBytes::isFileBacked() const { return data_ && data_->range.source; }

qint64 SharedBytes::fileOffset() const { return isFileBacked() ? data_->range.offset : -1; }

qsizetype SharedBytes::size() const { return data_ ? qsizetype(data_->size) : 0; }

QByteArrayView SharedBytes::lead() const {
    if (!data_) return {};
    return QByteArrayView(data_->bytes).first(std::min(data_->bytes.size(), kLeadSize));
}

// Call only for a file range, as `source` is used unchecked. A failed read and a wrong CRC-32 are
// treated alike.
std::optional<QByteArray> SharedBytes::readRange() const {
    const Range& r = data_->range;
    QByteArray out(qsizetype(data_->size), Qt::Uninitialized);
    if (r.source->read(r.offset, data_->size, out.data()) && crc32Of(out.constData(), out.size()) == r.crc32)
        return out;
    r.source->markDamaged();
    return std::nullopt;
}

// A damaged file gives an empty array here, which looks the same as empty content; `checkedBytes`
// throws instead.
QByteArray SharedBytes::bytes() const {
    if (!data_) return {};
    if (!data_->range.source) return data_->bytes;
    return readRange().value_or(QByteArray());
}

QByteArray SharedBytes::checkedBytes() const {
    if (!isFileBacked()) return bytes();
    auto read = readRange();
    if (!read) throw FormatError(data_->range.source->damagedNotice());
    return std::move(*read);
}

void SharedBytes::readPieces(qsizetype piece, const std::function<void(QByteArrayView)>& take) const {
    if (!data_) return;
    // A step of 0 or less would keep the loops from advancing.
    piece = std::max<qsizetype>(1, piece);
    if (!data_->range.source) {
        const QByteArrayView all(data_->bytes);
        for (qsizetype at = 0; at < all.size(); at += piece) take(all.sliced(at, std::min(piece, all.size() - at)));
        return;
    }
    const Range& r = data_->range;
    // One buffer serves all pieces, so a view given to `take` holds good only during that call.
    // Ten bytes in pieces of 4 arrive as 4, 4 and 2.
    QByteArray buffer(std::min<qsizetype>(piece, qsizetype(data_->size)), Qt::Uninitialized);
    std::uint32_t crc = 0;
    bool whole = true;
    for (qint64 at = 0; at < data_->size && whole; at += piece) {
        const qint64 n = std::min<qint64>(piece, data_->size - at);
        whole = r.source->read(r.offset + at, n, buffer.data());
        if (!whole) break;
        crc = crc32Of(buffer.constData(), qsizetype(n), crc);
        // The CRC-32 tells only at the end whether the file still held what was checked; a
        // reader of pieces is one whose result the failure then throws away.
        if (at + n == data_->size && crc != r.crc32) whole = false;
        else take(QByteArrayView(buffer.constData(), qsizetype(n)));
    }
    // Empty content never enters the loop, so its CRC-32 is compared here.
    if (data_->size == 0 && crc != r.crc32) whole = false;
    if (!whole) {
        r.source->markDamaged();
        throw FormatError(r.source->damagedNotice());
    }
}

// `digitCount` stays 0 unless the hash fills `digits` exactly with lowercase hex, so a partly
// filled array is never taken for a hash.
void SharedBytes::Data::keep(QString h) const {
    hash = std::move(h);
    digitCount = 0;
    if (hash.size() != qsizetype(sizeof digits)) return;
    for (qsizetype i = 0; i < hash.size(); ++i) {
        const char16_t u = hash[i].unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return;
        digits[i] = char(u);
    }
    digitCount = std::uint8_t(sizeof digits);
}

QString SharedBytes::sha256Hex() const {
    if (!data_) return ::sha256Hex(QByteArray());
    // The acquire load pairs with the release store below: a thread that sees `hashed` set also
    // sees the finished hash and digits. The second test, under the lock, keeps a thread that had
    // to wait from hashing again.
    if (!data_->hashed.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(data_->hashing);
        if (!data_->hashed.load(std::memory_order_relaxed)) {
            data_->keep(::sha256Hex(data_->bytes));
            data_->hashed.store(true, std::memory_order_release);
        }
    }
    return data_->hash;
}

QLatin1StringView SharedBytes::sha256HexLatin1() const {
    static const QByteArray empty = ::sha256Hex(QByteArray()).toLatin1();
    if (!data_) return QLatin1StringView(empty);
    if (!data_->hashed.load(std::memory_order_acquire)) sha256Hex();
    // A hash given by a caller in another form has no digits here; the string is then the hash.
    if (data_->digitCount == 0) return {};
    // The view points into the shared block, so it lasts only as long as some handle keeps that
    // block alive.
    return QLatin1StringView(data_->digits, data_->digitCount);
}

// A null handle equals only another null handle. If either side lies in a file the hashes decide,
// so comparing reads no file.
bool SharedBytes::operator==(const SharedBytes& other) const {
    if (data_ == other.data_) return true;
    if (!data_ || !other.data_) return false;
    if (data_->size != other.data_->size) return false;
    // A file's bytes are known by their hash, checked when the file was read.
    if (isFileBacked() || other.isFileBacked()) return sha256Hex() == other.sha256Hex();
    return data_->bytes == other.data_->bytes;
}

// Gives the same content in a new block, so a `Weak` taken from the old one does not lead to it. A
// hash that is already known is carried over rather than computed again.
SharedBytes SharedBytes::renewed() const {
    if (!data_) return {};
    SharedBytes fresh;
    if (isFileBacked()) {
        fresh.data_ = std::make_shared<const Data>(data_->range, data_->size, data_->hash, data_->bytes);
    } else if (data_->hashed.load(std::memory_order_acquire)) {
        fresh.data_ = std::make_shared<const Data>(data_->bytes, data_->hash);
    } else {
        fresh.data_ = std::make_shared<const Data>(data_->bytes);
    }
    return fresh;
}

SharedBytes::Weak SharedBytes::weak() const {
    Weak w;
    w.data_ = std::static_pointer_cast<const void>(data_);
    return w;
}

// Gives a null handle once the last owner of the block is gone.
SharedBytes SharedBytes::Weak::lock() const {
    SharedBytes b;
    b.data_ = std::static_pointer_cast<const Data>(data_.lock());
    return b;
}
