#include "domain/json_read.h"

#include "domain/format_error.h"
#include "domain/json_text.h"
#include "domain/text.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <limits>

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

}  // namespace

void JsonNestingScan::feed(const char* data, qint64 size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    while (p < end) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
                ++p;
                continue;
            }
            // Skip to the next quote or backslash.
            while (p < end && kScan.inside[*p] == kPlain) ++p;
            if (p == end) break;
            if (*p++ == '"')
                inString_ = false;
            else
                escaped_ = true;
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
