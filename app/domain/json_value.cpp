#include "domain/json_value.h"

#include <limits>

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
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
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
