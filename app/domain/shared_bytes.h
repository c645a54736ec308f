#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// An immutable byte buffer for pictures and sounds. Copies share one buffer; two values are
// the same buffer when `sameBuffer` says so, which is how audio controls and caches key clips.
// The SHA-256 of the bytes is computed at most once per buffer.
class SharedBytes {
public:
    SharedBytes() = default;  // no buffer
    explicit SharedBytes(QByteArray bytes);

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
        const QByteArray bytes;
        mutable std::once_flag hashOnce;
        mutable QString hash;
    };
    std::shared_ptr<const Data> data_;
};
