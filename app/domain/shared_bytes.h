#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// An immutable byte buffer for pictures and sounds. Copies share one buffer; two values are
// the same buffer when `sameBuffer` says so, which is how audio controls and caches key clips.
// The SHA-256 of the bytes is computed at most once per buffer.
class SharedBytes {
public:
    SharedBytes() = default;  // no buffer
    explicit SharedBytes(QByteArray bytes);
    // Bytes whose lowercase hexadecimal SHA-256 the caller has just computed.
    SharedBytes(QByteArray bytes, QString sha256Hex);

    bool isNull() const { return !data_; }
    explicit operator bool() const { return static_cast<bool>(data_); }

    const QByteArray& bytes() const;
    qsizetype size() const { return data_ ? data_->bytes.size() : 0; }
    const char* constData() const { return bytes().constData(); }

    // Lowercase hexadecimal SHA-256, computed on first use and then kept with the buffer.
    QString sha256Hex() const;

    bool sameBuffer(const SharedBytes& other) const { return data_ == other.data_; }
    // Equal content (not identity).
    bool operator==(const SharedBytes& other) const;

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
    struct Data {
        explicit Data(QByteArray b) : bytes(std::move(b)) {}
        Data(QByteArray b, QString h) : bytes(std::move(b)), hashed(true), hash(std::move(h)) {}
        const QByteArray bytes;
        // Not std::call_once: its first call on each buffer costs a system call, and decks hold
        // thousands of buffers. The mutex is taken only until the hash is known.
        mutable std::atomic<bool> hashed{false};
        mutable std::mutex hashing;
        mutable QString hash;
    };
    std::shared_ptr<const Data> data_;
};
