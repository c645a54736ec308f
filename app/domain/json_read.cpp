#include "domain/json_read.h"

#include "domain/format_error.h"
#include "domain/json_text.h"
#include "domain/text.h"
#include "domain/vector_state.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <new>
#include <limits>
#include <stdexcept>

namespace {

// nlohmann's numbers: a non-negative integer is unsigned, a negative one signed.
Json toJson(const simdjson::dom::element& element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        Json array = Json::array();
        simdjson::dom::array items;
        if (element.get_array().get(items) != simdjson::SUCCESS) break;
        array.get_ref<Json::array_t&>().reserve(items.size());
        for (const simdjson::dom::element item : items) array.push_back(toJson(item));
        return array;
    }
    case element_type::OBJECT: {
        Json object = Json::object();
        simdjson::dom::object members;
        if (element.get_object().get(members) != simdjson::SUCCESS) break;
        for (const simdjson::dom::key_value_pair member : members)
            // A repeated key keeps its first place and takes the last value.
            object[std::string(member.key)] = toJson(member.value);
        return object;
    }
    case element_type::INT64: {
        std::int64_t n = 0;
        if (element.get_int64().get(n) != simdjson::SUCCESS) break;
        return n >= 0 ? Json(static_cast<std::uint64_t>(n)) : Json(n);
    }
    case element_type::UINT64: {
        std::uint64_t n = 0;
        if (element.get_uint64().get(n) != simdjson::SUCCESS) break;
        return Json(n);
    }
    case element_type::DOUBLE: {
        double x = 0;
        if (element.get_double().get(x) != simdjson::SUCCESS) break;
        return Json(x);
    }
    case element_type::STRING: {
        std::string_view s;
        if (element.get_string().get(s) != simdjson::SUCCESS) break;
        return Json(std::string(s));
    }
    case element_type::BOOL: {
        bool b = false;
        if (element.get_bool().get(b) != simdjson::SUCCESS) break;
        return Json(b);
    }
    case element_type::NULL_VALUE: break;
    }
    return Json(nullptr);
}

}  // namespace

std::optional<qint64> jsonInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

QString jsonString(const Json& value) {
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<QString> stringMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return jsonString(*it);
}

QString requiredString(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) throw std::invalid_argument(std::string(name) + " is not a text");
    return jsonString(*it);
}

const Json& arrayMember(const Json& object, const char* name) {
    static const Json empty = Json::array();
    const auto it = object.find(name);
    return it != object.end() && it->is_array() ? *it : empty;
}

std::string jsonUtf8(const QString& s) {
    if (text::hasUnpairedSurrogate(s)) return text::sanitized(s).toStdString();
    return s.toStdString();
}

namespace {

// What each byte means to the nesting scan, outside strings and inside them.
enum : unsigned char { kPlain, kQuote, kOpen, kClose, kBackslash };

struct ScanTables {
    unsigned char outside[256] = {};
    unsigned char inside[256] = {};
    constexpr ScanTables() {
        outside[static_cast<unsigned char>('"')] = kQuote;
        outside[static_cast<unsigned char>('[')] = kOpen;
        outside[static_cast<unsigned char>('{')] = kOpen;
        outside[static_cast<unsigned char>(']')] = kClose;
        outside[static_cast<unsigned char>('}')] = kClose;
        inside[static_cast<unsigned char>('"')] = kQuote;
        inside[static_cast<unsigned char>('\\')] = kBackslash;
    }
};
constexpr ScanTables kScan;

// Set bits of a word; the build targets processors that may lack an instruction for it, and the
// library call that stands in is slower than this.
int bitCount(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

#ifdef __SSE2__
// The bits of the 64 bytes at `p` that are `c`, bit i for byte i.
struct BlockMasks {
    std::uint64_t quote = 0, backslash = 0, open = 0, close = 0, u = 0;
    explicit BlockMasks(const unsigned char* p) {
        // "[" and "{", "]" and "}" differ only in the bit 0x20.
        const __m128i quoteByte = _mm_set1_epi8('"'), backslashByte = _mm_set1_epi8('\\');
        const __m128i openByte = _mm_set1_epi8('{'), closeByte = _mm_set1_epi8('}'), uByte = _mm_set1_epi8('u');
        const __m128i caseBit = _mm_set1_epi8(0x20);
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i folded = _mm_or_si128(v, caseBit);
            const auto bits = [&](__m128i eq) {
                return std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(eq))) << (16 * i);
            };
            quote |= bits(_mm_cmpeq_epi8(v, quoteByte));
            backslash |= bits(_mm_cmpeq_epi8(v, backslashByte));
            open |= bits(_mm_cmpeq_epi8(folded, openByte));
            close |= bits(_mm_cmpeq_epi8(folded, closeByte));
            u |= bits(_mm_cmpeq_epi8(v, uByte));
        }
    }
};
#endif

}  // namespace

void JsonNestingScan::feed(const char* data, qint64 size) {
    clearUpperVectorState();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
#ifdef __SSE2__
    // Whole blocks of 64 bytes are scanned without a branch per byte; a block that the bit
    // arithmetic cannot follow exactly (a backslash outside any string, in a text that is not
    // JSON anyway) goes byte by byte.
    for (; end - p >= 64; p += 64)
        if (!feedBlock(p)) feedBytes(p, p + 64);
#endif
    feedBytes(p, end);
}

bool JsonNestingScan::feedBlock(const unsigned char* p) {
#ifdef __SSE2__
    const BlockMasks m(p);
    // The characters escaped by a backslash: the second of each pair in a run of backslashes,
    // with a run left open by the block before.
    constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
    const std::uint64_t carried = escaped_ ? 1 : 0;
    const std::uint64_t backslash = m.backslash & ~carried;
    const std::uint64_t followsEscape = (backslash << 1) | carried;
    const std::uint64_t oddStarts = backslash & ~kEvenBits & ~followsEscape;
    std::uint64_t evenStarts = 0;
    const bool runLeftOpen = __builtin_add_overflow(oddStarts, backslash, &evenStarts);
    const std::uint64_t escaped = (kEvenBits ^ (evenStarts << 1)) & followsEscape;

    // Inside a string: from an unescaped quote up to the next, as a running exclusive-or.
    std::uint64_t inside = m.quote & ~escaped;
    inside ^= inside << 1;
    inside ^= inside << 2;
    inside ^= inside << 4;
    inside ^= inside << 8;
    inside ^= inside << 16;
    inside ^= inside << 32;
    if (inString_) inside = ~inside;

    if (m.backslash & ~inside) return false;
    if (escaped & m.u) unicodeEscape_ = true;
    const std::uint64_t opens = m.open & ~inside, closes = m.close & ~inside;
    if (depth_ + bitCount(opens) > kJsonMaxDepth) {
        // Near the limit: follow the brackets in order, refusing at the first one too deep.
        for (std::uint64_t brackets = opens | closes; brackets; brackets &= brackets - 1) {
            const std::uint64_t bit = brackets & (~brackets + 1);
            if (opens & bit) {
                if (++depth_ > kJsonMaxDepth) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
            } else {
                --depth_;
            }
        }
    } else {
        depth_ += bitCount(opens) - bitCount(closes);
    }
    inString_ = (inside >> 63) != 0;
    escaped_ = runLeftOpen;
    return true;
#else
    (void)p;
    return false;
#endif
}

void JsonNestingScan::feedBytes(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
                if (*p == 'u') unicodeEscape_ = true;
                ++p;
                continue;
            }
            while (p < end && kScan.inside[*p] == kPlain) ++p;
            if (p == end) break;
            if (*p++ == '"') inString_ = false;
            else escaped_ = true;
            continue;
        }
        while (p < end && kScan.outside[*p] == kPlain) ++p;
        if (p == end) break;
        switch (kScan.outside[*p++]) {
        case kQuote: inString_ = true; break;
        case kOpen:
            // Nesting deeper than the limit is refused before anything is allocated for it.
            if (++depth_ > kJsonMaxDepth) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
            break;
        case kClose: --depth_; break;
        default: break;
        }
    }
}

Json parseJsonText(const char* data, qsizetype size) { return toJson(JsonText::parse(data, size).root().element()); }

QByteArray compactJson(const Json& value) {
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QByteArray> decodeBase64(const QString& text) {
    const QByteArray latin1 = text.toLatin1();
    return decodeBase64(latin1.constData(), latin1.size());
}

std::optional<QByteArray> decodeBase64(const char* data, qsizetype size) {
    // Padding is part of the form written; Qt alone would also take unpadded text.
    if (size % 4 != 0) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromRawData(data, size),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return std::move(result.decoded);
}

QString encodeBase64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }
