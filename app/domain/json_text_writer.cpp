#include "domain/json_text_writer.h"

#include "domain/base64.h"
#include "domain/json_read.h"
#include "domain/sha256.h"
#include "domain/shared_bytes.h"
#include "domain/vector_state.h"

#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace {

// The first byte at or after `p` that a JSON string cannot hold as it is: a control character,
// the quotation mark or the backslash; or `end`.
const char* nextToEscape(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), lastControl = _mm_set1_epi8(0x1F);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned v <= 0x1F: the larger of v and 0x1F is 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl);
        const __m128i hits =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') return p;
    }
    return end;
}

// The bytes of a string in the text, quotes included, counted from its UTF-16 units: a pair
// takes four bytes, and an unpaired surrogate three, as the U+FFFD written for it.
qint64 quotedLength(QStringView s) {
    qint64 n = 2;
    const qsizetype size = s.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            if (u >= 0x20) n += (u == u'"' || u == u'\\') ? 2 : 1;
            else n += (u == u'\b' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r') ? 2 : 6;
        } else if (u < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

}  // namespace

void JsonTextWriter::string(std::string_view utf8) {
    clearUpperVectorState();
    raw('"');
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    const char* run = p;
    while ((p = nextToEscape(p, end)) < end) {
        raw(run, static_cast<size_t>(p - run));
        const auto c = static_cast<unsigned char>(*p);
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
        run = ++p;
    }
    raw(run, static_cast<size_t>(end - run));
    raw('"');
}

void JsonTextWriter::string(const QString& s) {
    if (!out_ && !hash_) {
        length_ += quotedLength(s);
        return;
    }
    // Encoded into a buffer kept for the thread rather than a new array for every string. The
    // encoder tells of an unpaired surrogate, which jsonUtf8 writes as U+FFFD.
    static thread_local QByteArray utf8;
    const qsizetype room = 3 * s.size();
    if (utf8.size() < room) utf8.resize(room);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char* const end = encoder.appendToBuffer(utf8.data(), s);
    if (encoder.hasError()) {
        string(jsonUtf8(s));
        return;
    }
    string(std::string_view(utf8.constData(), static_cast<size_t>(end - utf8.constData())));
}

void JsonTextWriter::base64(const QByteArray& bytes) {
    const qsizetype encoded = base64Length(bytes.size());
    if (!out_ && !hash_) {
        length_ += encoded + 2;
        return;
    }
    raw('"');
    length_ += encoded;
    if (out_) {
        const size_t at = out_->size();
        out_->resize(at + static_cast<size_t>(encoded));
        encodeBase64(bytes.constData(), bytes.size(), out_->data() + at);
    } else {
        // Written into the hash's buffer, in slices of whole three-byte groups so the pieces join up.
        constexpr qsizetype kSlice = kChunk / 4 * 3;
        for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
            const qsizetype n = std::min(kSlice, bytes.size() - at);
            const size_t room = static_cast<size_t>(base64Length(n));
            if (buffer_.size() + room > kChunk) flush();
            const size_t start = buffer_.size();
            buffer_.resize(start + room);
            encodeBase64(bytes.constData() + at, n, buffer_.data() + start);
        }
    }
    raw('"');
}

void JsonTextWriter::base64(const SharedBytes& bytes) {
    if (!out_ && !hash_) {
        length_ += base64Length(bytes.size()) + 2;
        return;
    }
    if (out_ || !bytes.isFileBacked()) {
        base64(bytes.checkedBytes());
        return;
    }
    raw('"');
    length_ += base64Length(bytes.size());
    constexpr qsizetype kSlice = kChunk / 4 * 3;
    bytes.readPieces(kSlice, [&](QByteArrayView piece) {
        const size_t room = static_cast<size_t>(base64Length(piece.size()));
        if (buffer_.size() + room > kChunk) flush();
        const size_t start = buffer_.size();
        buffer_.resize(start + room);
        encodeBase64(piece.data(), piece.size(), buffer_.data() + start);
    });
    raw('"');
}

void JsonTextWriter::flush() {
    if (hash_) hash_->add(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
    buffer_.clear();
}
