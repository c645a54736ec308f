#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Keys are values; the channels use string keys. Ordered by EncodableValue's total order.
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// A value as the channel codec carries it. Every type of the wire is kept apart: an int32 is not
// an int64, a byte array is not a list of numbers, a null string does not exist (null is its own
// type). Strings are held as QString and travel as UTF-8.
class EncodableValue {
public:
    enum class Type {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        Bytes,
        Int32List,
        Int64List,
        Float32List,
        Float64List,
        List,
        Map,
    };

    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString, QByteArray,
                                 std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<float>,
                                 std::vector<double>, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool v) : v_(v) {}
    EncodableValue(int v) : v_(std::int32_t(v)) {}
    // Both 64-bit spellings (int64_t is long, qint64 is long long) give an int64.
    EncodableValue(long v) : v_(std::int64_t(v)) {}
    EncodableValue(long long v) : v_(std::int64_t(v)) {}
    EncodableValue(double v) : v_(v) {}
    EncodableValue(QString v) : v_(std::move(v)) {}
    EncodableValue(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    EncodableValue(QByteArray v) : v_(std::move(v)) {}
    EncodableValue(std::vector<std::int32_t> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<std::int64_t> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<float> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<double> v) : v_(std::move(v)) {}
    EncodableValue(EncodableList v) : v_(std::move(v)) {}
    EncodableValue(EncodableMap v) : v_(std::move(v)) {}
    // Unsigned values must say which width they mean.
    EncodableValue(unsigned) = delete;
    EncodableValue(unsigned long) = delete;
    EncodableValue(unsigned long long) = delete;

    Type type() const { return static_cast<Type>(v_.index()); }
    const Variant& variant() const { return v_; }

    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isString() const { return type() == Type::String; }
    bool isMap() const { return type() == Type::Map; }
    // An int32 or an int64.
    bool isInteger() const { return type() == Type::Int32 || type() == Type::Int64; }

    // The value when it has that type, else none (or a null pointer).
    std::optional<bool> toBool() const;
    std::optional<std::int64_t> toInteger() const;  // int32 or int64, widened
    std::optional<double> toDouble() const;         // only a double, never an integer
    const QString* string() const { return std::get_if<QString>(&v_); }
    const QByteArray* bytes() const { return std::get_if<QByteArray>(&v_); }
    const EncodableList* list() const { return std::get_if<EncodableList>(&v_); }
    const EncodableMap* map() const { return std::get_if<EncodableMap>(&v_); }

    // Member of a map under a string key; null pointer when this is no map or the key is absent.
    const EncodableValue* member(const QString& key) const;

    // A total order (type first, then value; doubles by their IEEE total order, so NaN equals
    // itself and -0.0 sorts before 0.0). Equality follows the same order.
    friend bool operator<(const EncodableValue& a, const EncodableValue& b);
    friend bool operator==(const EncodableValue& a, const EncodableValue& b);
    friend bool operator!=(const EncodableValue& a, const EncodableValue& b) { return !(a == b); }

    // A short readable form for test failures and diagnostics.
    QString debugString() const;

private:
    Variant v_;
};
