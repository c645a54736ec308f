#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class SharedBytes;
class Sha256Stream;

// Compact JSON text written piece by piece, byte for byte as nlohmann's compact dump writes the
// same value: into a string, into a hash through a small buffer, or only counted.
class JsonTextWriter {
public:
    // Counts the length only.
    JsonTextWriter() = default;
    explicit JsonTextWriter(std::string* out) : out_(out) {}
    explicit JsonTextWriter(Sha256Stream* hash);

    void raw(const char* data, size_t size) {
        length_ += static_cast<qint64>(size);
        if (out_) {
            out_->append(data, size);
            return;
        }
        if (!hash_) return;
        // Most pieces are a few bytes of punctuation and member names: copied here, inline.
        if (used_ + size <= kChunk) {
            std::memcpy(buffer_.get() + used_, data, size);
            used_ += size;
            return;
        }
        hashed(data, size);
    }
    void raw(std::string_view s) { raw(s.data(), s.size()); }
    void raw(char c) {
        ++length_;
        if (out_) {
            out_->push_back(c);
            return;
        }
        if (!hash_) return;
        if (used_ >= kChunk) flush();
        buffer_[used_++] = c;
    }
    void integer(long long n);
    // A finite double in the dump's own number form.
    void number(double x);

    // A JSON string escaped as the dump escapes it: the two-character forms for \b \t \n \f \r "
    // and \, \u00xx for the other control characters, everything else as is.
    void string(std::string_view utf8);
    // An unpaired surrogate becomes U+FFFD, as jsonUtf8 gives it.
    void string(const QString& s);
    // Base64 of the bytes as a JSON string.
    void base64(const QByteArray& bytes);
    // The same for a buffer; a stored deck's medium is read from its file piece by piece into a
    // hash, never whole. Raises the buffer's damage error when its file no longer holds it.
    void base64(const SharedBytes& bytes);

    // Hands what is buffered to the hash.
    void flush();
    qint64 length() const { return length_; }

private:
    static constexpr size_t kChunk = 64 * 1024;
    void hashed(const char* data, size_t size);
    // Room for `n` more bytes in the hash's buffer, handing it to the hash first when it is short.
    char* room(size_t n) {
        if (used_ + n > kChunk) flush();
        return buffer_.get() + used_;
    }

    std::string* out_ = nullptr;
    Sha256Stream* hash_ = nullptr;
    // What goes to the hash next: up to kChunk bytes, written in place.
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    qint64 length_ = 0;
};
