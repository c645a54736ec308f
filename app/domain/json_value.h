#pragma once

#include <QString>
#include <QtGlobal>

#include <simdjson.h>

#include <optional>
#include <string_view>

// A read-only view of one value of a parsed JSON text (JsonText), valid while that text lives.
// A missing member is an absent value, which answers false to every question about its type.
class JsonValue {
public:
    JsonValue() = default;
    explicit JsonValue(simdjson::dom::element element) : element_(element), present_(true) {}

    bool present() const { return present_; }
    // Present and not null.
    bool given() const { return present_ && !element_.is_null(); }
    bool isNull() const { return present_ && element_.is_null(); }
    bool isObject() const { return is(simdjson::dom::element_type::OBJECT); }
    bool isArray() const { return is(simdjson::dom::element_type::ARRAY); }
    bool isString() const { return is(simdjson::dom::element_type::STRING); }
    bool isBool() const { return is(simdjson::dom::element_type::BOOL); }
    // Integers of either sign and floating-point numbers.
    bool isNumber() const { return present_ && element_.is_number(); }
    // A JSON integer ("5.0" is a float), of any width the text allows.
    bool isInteger() const { return is(simdjson::dom::element_type::INT64) || is(simdjson::dom::element_type::UINT64); }

    // The value of the member named `key` of an object; of repeated keys the last counts, as in
    // every earlier reader. Absent for a missing member and for any value that is not an object.
    JsonValue member(std::string_view key) const;

    // Calls `visit(key, value)` for every member of an object, in the order of the text; for any
    // other value, never.
    template <class Visit>
    void forEachMember(Visit visit) const {
        simdjson::dom::object members;
        if (!isObject() || element_.get_object().get(members) != simdjson::SUCCESS) return;
        for (const simdjson::dom::key_value_pair pair : members) visit(pair.key, JsonValue(pair.value));
    }

    // The value as a 64-bit integer when it is a JSON integer that fits; an unsigned value above
    // the signed range is refused rather than wrapped.
    std::optional<qint64> integer() const;
    // A number as a double (integers converted); only for isNumber().
    double number() const;
    bool boolean() const;
    // The UTF-8 of a string (which the parser has checked); empty for any other value.
    std::string_view utf8() const;
    QString string() const;
    bool operator==(std::string_view text) const { return isString() && utf8() == text; }

    // The number of elements of an array (0 for any other value).
    size_t size() const;

    class iterator {
    public:
        iterator() = default;
        explicit iterator(simdjson::dom::array::iterator at) : at_(at) {}
        JsonValue operator*() const { return JsonValue(*at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        simdjson::dom::array::iterator at_;
    };
    // The elements of an array; only for isArray().
    iterator begin() const;
    iterator end() const;

    const simdjson::dom::element& element() const { return element_; }

private:
    bool is(simdjson::dom::element_type type) const { return present_ && element_.type() == type; }

    simdjson::dom::element element_;
    bool present_ = false;
};
