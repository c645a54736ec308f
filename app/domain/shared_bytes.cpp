#include "domain/shared_bytes.h"

#include "domain/sha256.h"

SharedBytes::SharedBytes(QByteArray bytes) : data_(std::make_shared<const Data>(std::move(bytes))) {}

SharedBytes::SharedBytes(QByteArray bytes, QString sha256Hex)
    : data_(std::make_shared<const Data>(std::move(bytes), std::move(sha256Hex))) {}

const QByteArray& SharedBytes::bytes() const {
    static const QByteArray empty;
    return data_ ? data_->bytes : empty;
}

QString SharedBytes::sha256Hex() const {
    if (!data_) return ::sha256Hex(QByteArray());
    if (!data_->hashed.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(data_->hashing);
        if (!data_->hashed.load(std::memory_order_relaxed)) {
            data_->hash = ::sha256Hex(data_->bytes);
            data_->hashed.store(true, std::memory_order_release);
        }
    }
    return data_->hash;
}

bool SharedBytes::operator==(const SharedBytes& other) const {
    if (data_ == other.data_) return true;
    if (!data_ || !other.data_) return false;
    return data_->bytes == other.data_->bytes;
}

SharedBytes::Weak SharedBytes::weak() const {
    Weak w;
    w.data_ = std::static_pointer_cast<const void>(data_);
    return w;
}

SharedBytes SharedBytes::Weak::lock() const {
    SharedBytes b;
    b.data_ = std::static_pointer_cast<const Data>(data_.lock());
    return b;
}
