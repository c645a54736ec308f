#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ByteSource;

// An immutable byte buffer for pictures and sounds. Copies share one buffer; two values are
// the same buffer when `sameBuffer` says so, which is how audio controls and caches key clips.
// The SHA-256 of the bytes is computed at most once per buffer.
//
// A buffer either holds its bytes or refers to a range of a file (a stored deck's media): then
// the bytes are read from the file whenever they are asked for, checked against the CRC-32 they
// had when first read, and never kept, so a library costs memory only for what is in use.
class SharedBytes {
public:
    SharedBytes() = default;  // no buffer
    explicit SharedBytes(QByteArray bytes);
    // Bytes whose lowercase hexadecimal SHA-256 the caller has just computed.
    SharedBytes(QByteArray bytes, QString sha256Hex);
    // `size` bytes of `source` from `offset`, whose CRC-32, SHA-256 and first bytes the caller
    // has just checked: `lead` holds up to kLeadSize of them, for the type sniffers.
    SharedBytes(std::shared_ptr<const ByteSource> source, qint64 offset, qint64 size, std::uint32_t crc32,
                QString sha256Hex, QByteArrayView lead);

    // Enough for the type sniffers: the signatures and an MPEG-4 file's first compatible brands.
    static constexpr qsizetype kLeadSize = 64;

    bool isNull() const { return !data_; }
    explicit operator bool() const { return static_cast<bool>(data_); }

    // The whole content. Never fails: empty when the buffer's file no longer holds the bytes it
    // had (after the file's source has been told), so a damaged file never shows other bytes.
    QByteArray bytes() const;
    // The whole content, or a FormatError with the file's damage notice.
    QByteArray checkedBytes() const;
    // The content in pieces of at most `piece` bytes (the last may be shorter), for a reader that
    // never needs it whole; a file that no longer holds the bytes raises as `checkedBytes` does,
    // possibly after some pieces were given.
    void readPieces(qsizetype piece, const std::function<void(QByteArrayView)>& take) const;
    qsizetype size() const;
    // The bytes held in memory; null for a buffer whose bytes live in a file (`bytes` reads them).
    const char* constData() const { return data_ && !data_->range.source ? data_->bytes.constData() : nullptr; }
    // Up to kLeadSize leading bytes, known without reading a file.
    QByteArrayView lead() const;
    // True when the bytes live in a file rather than in memory.
    bool isFileBacked() const;
    // Where the bytes start in their file; -1 when they are held in memory.
    qint64 fileOffset() const;

    // Lowercase hexadecimal SHA-256, computed on first use and then kept with the buffer.
    QString sha256Hex() const;
    // The same digits as Latin-1, valid while the buffer lives. They are kept inside the buffer's
    // own block beside its size, so a writer that names thousands of media by their hashes reads
    // one place per medium instead of a string of each besides. Empty only when a caller gave a
    // hash that is not 64 lowercase hexadecimal digits: sha256Hex then holds it.
    QLatin1StringView sha256HexLatin1() const;

    // Asks the processor to fetch the buffer's size and hash ahead of their use: a walk over a
    // deck's thousands of media otherwise waits on memory at each one in turn.
    void prefetch() const {
        if (const Data* d = data_.get()) {
            __builtin_prefetch(d);
            __builtin_prefetch(reinterpret_cast<const char*>(d) + 64);
        }
    }

    bool sameBuffer(const SharedBytes& other) const { return data_ == other.data_; }
    // Equal content (not identity).
    bool operator==(const SharedBytes& other) const;
    // A new buffer with the same content, sharing the bytes (or the file range) without a copy.
    SharedBytes renewed() const;

    class Weak {
    public:
        Weak() = default;
        SharedBytes lock() const;
        bool expired() const { return data_.expired(); }

    private:
        friend class SharedBytes;
        std::weak_ptr<const void> data_;
    };
    Weak weak() const;
    // A stable key for identity-keyed maps while the buffer lives.
    const void* identity() const { return data_.get(); }

private:
    struct Range {
        std::shared_ptr<const ByteSource> source;
        qint64 offset = 0;
        std::uint32_t crc32 = 0;
    };
    struct Data {
        explicit Data(QByteArray b) : size(b.size()), bytes(std::move(b)) {}
        Data(QByteArray b, QString h) : size(b.size()), hashed(true), bytes(std::move(b)) { keep(std::move(h)); }
        Data(Range r, qint64 n, QString h, QByteArray l)
            : size(n), hashed(true), bytes(std::move(l)), range(std::move(r)) {
            keep(std::move(h));
        }
        // Sets the hash and its Latin-1 digits; before `hashed` is set, or under `hashing`.
        void keep(QString h) const;
        // What the writers read of every medium comes first, to share the block's first lines.
        const qint64 size;
        // Not std::call_once: its first call on each buffer costs a system call, and decks hold
        // thousands of buffers. The mutex is taken only until the hash is known.
        mutable std::atomic<bool> hashed{false};
        // The hash's digits when it is 64 lowercase hexadecimal ones (always, for one computed here).
        mutable std::uint8_t digitCount = 0;
        mutable char digits[64];
        // The content, or only its leading bytes when `range` names the file that holds it.
        const QByteArray bytes;
        const Range range;
        mutable std::mutex hashing;
        mutable QString hash;
    };
    // The file's bytes, or none after the source was told that it no longer holds them.
    std::optional<QByteArray> readRange() const;

    std::shared_ptr<const Data> data_;
};
