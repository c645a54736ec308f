#include "domain/json_value.h"

#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// UTF-8 that the parser has checked, decoded straight into UTF-16: runs of ASCII are widened
// sixteen bytes at a time, and each other sequence is decoded without the general decoder's
// state. Qt's decoder takes the rest (whatever this one does not expect, and a leading byte-order
// mark, which it drops), so the result is always the one QString::fromUtf8 gives. Decks are
// mostly such short texts, and reading a library converts every one of them.
QString checkedUtf8ToString(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    if (size == 0 || (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)) return QString::fromUtf8(data, size);
    // A text never takes more UTF-16 units than it has bytes.
    QString out(size, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    auto* const first = dst;
    while (p < end) {
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Sixteen units fit: the units written so far are at most the bytes read.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(v, zero));
            if (const int high = _mm_movemask_epi8(v)) {
                const int ascii = __builtin_ctz(static_cast<unsigned>(high));
                p += ascii;
                dst += ascii;
                break;
            }
            p += 16;
            dst += 16;
        }
        if (p == end) break;
#endif
        const unsigned c = *p;
        if (c < 0x80) {
            *dst++ = char16_t(c);
            ++p;
            continue;
        }
        auto tail = [&](int i) { return p[i] & 0x3Fu; };
        auto continues = [&](int n) {
            if (end - p < n) return false;
            for (int i = 1; i < n; ++i)
                if ((p[i] & 0xC0u) != 0x80u) return false;
            return true;
        };
        if (c >= 0xC2 && c < 0xE0 && continues(2)) {
            *dst++ = char16_t(((c & 0x1Fu) << 6) | tail(1));
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && continues(3)) {
            const unsigned u = ((c & 0x0Fu) << 12) | (tail(1) << 6) | tail(2);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return QString::fromUtf8(data, size);
            *dst++ = char16_t(u);
            p += 3;
        } else if (c >= 0xF0 && c < 0xF5 && continues(4)) {
            const unsigned u = ((c & 0x07u) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3);
            if (u < 0x10000 || u > 0x10FFFF) return QString::fromUtf8(data, size);
            *dst++ = char16_t(0xD7C0 + (u >> 10));
            *dst++ = char16_t(0xDC00 | (u & 0x3FFu));
            p += 4;
        } else {
            return QString::fromUtf8(data, size);
        }
    }
    out.truncate(dst - first);
    return out;
}

}  // namespace

JsonValue JsonValue::member(std::string_view key) const {
    if (!isObject()) return {};
    simdjson::dom::object members;
    if (element_.get_object().get(members) != simdjson::SUCCESS) return {};
    JsonValue found;
    for (const simdjson::dom::key_value_pair pair : members)
        if (pair.key == key) found = JsonValue(pair.value);
    return found;
}

std::optional<qint64> JsonValue::integer() const {
    if (!is(simdjson::dom::element_type::INT64)) return std::nullopt;
    std::int64_t n = 0;
    if (element_.get_int64().get(n) != simdjson::SUCCESS) return std::nullopt;
    return n;
}

double JsonValue::number() const {
    double x = 0;
    if (!present_ || element_.get_double().get(x) != simdjson::SUCCESS) return 0;
    return x;
}

bool JsonValue::boolean() const {
    bool b = false;
    if (!present_ || element_.get_bool().get(b) != simdjson::SUCCESS) return false;
    return b;
}

std::string_view JsonValue::utf8() const {
    std::string_view s;
    if (!present_ || element_.get_string().get(s) != simdjson::SUCCESS) return {};
    return s;
}

QString JsonValue::string() const {
    const std::string_view s = utf8();
    return checkedUtf8ToString(s.data(), static_cast<qsizetype>(s.size()));
}

size_t JsonValue::size() const {
    if (isArray()) {
        simdjson::dom::array items;
        if (element_.get_array().get(items) != simdjson::SUCCESS) return 0;
        // The tape counts at most 0xFFFFFF elements; past that, count them.
        const size_t counted = items.size();
        if (counted < 0xFFFFFF) return counted;
        size_t n = 0;
        for (auto it = items.begin(); it != items.end(); ++it) ++n;
        return n;
    }
    return 0;
}

JsonValue::iterator JsonValue::begin() const {
    simdjson::dom::array items;
    if (!isArray() || element_.get_array().get(items) != simdjson::SUCCESS) return {};
    return iterator(items.begin());
}

JsonValue::iterator JsonValue::end() const {
    simdjson::dom::array items;
    if (!isArray() || element_.get_array().get(items) != simdjson::SUCCESS) return {};
    return iterator(items.end());
}
