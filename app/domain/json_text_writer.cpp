#include "domain/json_text_writer.h"

#include "domain/base64.h"
#include "domain/json_read.h"
#include "domain/sha256.h"
#include "domain/shared_bytes.h"
#include "domain/vector_state.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

JsonTextWriter::JsonTextWriter(Sha256Stream* hash) : hash_(hash), buffer_(new char[kChunk]) {}

void JsonTextWriter::hashed(const char* data, size_t size) {
    if (size > kChunk) {
        flush();
        hash_->add(data, static_cast<qsizetype>(size));
        return;
    }
    std::memcpy(room(size), data, size);
    used_ += size;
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

// The two-character escape of a byte the dump escapes so, or 0 for the \u00xx form.
char shortEscape(char16_t u) {
    switch (u) {
    case u'"': return '"';
    case u'\\': return '\\';
    case u'\b': return 'b';
    case u'\t': return 't';
    case u'\n': return 'n';
    case u'\f': return 'f';
    case u'\r': return 'r';
    default: return 0;
    }
}

// `s` as the dump writes it, quotes included, from `out` on, which has room for six bytes a unit
// and the quotes: UTF-8 escaped as `string(std::string_view)` escapes it, in one pass and
// without Qt's general encoder, whose setting up costs more than a short text's encoding. Null at
// an unpaired surrogate, which jsonUtf8 writes as U+FFFD. Plain ASCII, most of any deck's text,
// is narrowed eight units at a time.
char* quotedUtf8(QStringView s, char* out) {
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    *out++ = '"';
    while (p < end) {
#ifdef __SSE2__
        // Units narrowed to bytes, clamped to 0..255 as signed numbers: a unit beyond ASCII stays
        // at or above 0x80 or becomes 0xFF, one from 0x8000 on becomes 0 (a control character),
        // so both are special, as a control character, a quotation mark and a backslash are.
        const __m128i lastControl = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
        const auto special = [&](__m128i b) {
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(b, lastControl), lastControl);
            const __m128i hits =
                _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)));
            return _mm_movemask_epi8(hits) | _mm_movemask_epi8(b);
        };
        for (; end - p >= 16; p += 16, out += 16) {
            const __m128i b = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
            if (special(b)) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
        }
        if (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_packus_epi16(v, v);
            if (!(special(b) & 0xFF)) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), b);
                p += 8;
                out += 8;
                continue;
            }
        }
        if (p == end) break;
#endif
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                *out++ = static_cast<char>(u);
            } else if (const char e = shortEscape(u)) {
                *out++ = '\\';
                *out++ = e;
            } else {
                static const char digits[] = "0123456789abcdef";
                const char escape[6] = {'\\', 'u', '0', '0', digits[u >> 4], digits[u & 15]};
                std::memcpy(out, escape, 6);
                out += 6;
            }
        } else if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | (u >> 6));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = static_cast<char>(0xE0 | (u >> 12));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            if (!QChar::isHighSurrogate(u) || p == end || !QChar::isLowSurrogate(*p)) return nullptr;
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    return out;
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
    clearUpperVectorState();
    const size_t bound = 6 * static_cast<size_t>(s.size()) + 2;
    if (hash_ && bound <= kChunk) {
        // Straight into the hash's buffer.
        char* const start = room(bound);
        if (const char* const end = quotedUtf8(s, start)) {
            const auto n = static_cast<size_t>(end - start);
            used_ += n;
            length_ += static_cast<qint64>(n);
            return;
        }
    } else {
        // Into a buffer kept for the thread rather than a new array for every string.
        static thread_local std::string scratch;
        if (scratch.size() < bound) scratch.resize(bound);
        if (const char* const end = quotedUtf8(s, scratch.data())) {
            raw(scratch.data(), static_cast<size_t>(end - scratch.data()));
            return;
        }
    }
    string(jsonUtf8(s));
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
            const auto size = static_cast<size_t>(base64Length(n));
            encodeBase64(bytes.constData() + at, n, room(size));
            used_ += size;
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
        const auto size = static_cast<size_t>(base64Length(piece.size()));
        encodeBase64(piece.data(), piece.size(), room(size));
        used_ += size;
    });
    raw('"');
}

void JsonTextWriter::flush() {
    if (hash_ && used_) hash_->add(buffer_.get(), static_cast<qsizetype>(used_));
    used_ = 0;
}
