#include "domain/json_text_writer.h"

#include "domain/json_read.h"
#include "domain/sha256.h"
#include "domain/text.h"

#include <algorithm>
#include <charconv>

JsonTextWriter::JsonTextWriter(Sha256Stream* hash) : hash_(hash) { buffer_.reserve(kChunk + 64); }

void JsonTextWriter::hashed(const char* data, size_t size) {
    if (buffer_.size() + size > kChunk) flush();
    if (size > kChunk) {
        hash_->add(data, static_cast<qsizetype>(size));
        return;
    }
    buffer_.append(data, size);
}

void JsonTextWriter::integer(long long n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    raw(digits, static_cast<size_t>(end - digits));
}

void JsonTextWriter::number(double x) { raw(Json(x).dump()); }

void JsonTextWriter::string(std::string_view utf8) {
    raw('"');
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    const char* run = p;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        raw(run, static_cast<size_t>(p - run));
        run = p + 1;
        switch (c) {
        case '"': raw("\\\""); break;
        case '\\': raw("\\\\"); break;
        case '\b': raw("\\b"); break;
        case '\t': raw("\\t"); break;
        case '\n': raw("\\n"); break;
        case '\f': raw("\\f"); break;
        case '\r': raw("\\r"); break;
        default: {
            static const char digits[] = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]};
            raw(escape, 6);
        }
        }
    }
    raw(run, static_cast<size_t>(p - run));
    raw('"');
}

void JsonTextWriter::string(const QString& s) {
    if (text::hasUnpairedSurrogate(s)) {
        string(jsonUtf8(s));
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    string(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void JsonTextWriter::base64(const QByteArray& bytes) {
    if (!out_ && !hash_) {
        length_ += 4 * ((bytes.size() + 2) / 3) + 2;
        return;
    }
    raw('"');
    // In slices of whole three-byte groups, so the pieces join up.
    constexpr qsizetype kSlice = 3 * 16 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
        const QByteArray encoded =
            QByteArray::fromRawData(bytes.constData() + at, std::min(kSlice, bytes.size() - at)).toBase64();
        raw(encoded.constData(), static_cast<size_t>(encoded.size()));
    }
    raw('"');
}

void JsonTextWriter::flush() {
    if (hash_) hash_->add(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
    buffer_.clear();
}
