/*
 * Puts a total order on channel values and renders them as text. Both operators go through
 * compareValues, which ranks the type first and then recurses into lists and maps, so equality and
 * order cannot disagree. EncodableMap sorts its keys by this order, and member() finds them by it,
 * so a change here moves or loses map entries. The readers convert nothing except int32 to int64.
 */
#include "core/encodable_value.h"

#include <QStringList>

#include <algorithm>
#include <compare>

namespace {

template <typename F>
int compareFloat(F a, F b) {
    const auto order = std::strong_order(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Three-way comparison of single numbers and bools. Floating types need compareFloat: with plain <
// a NaN would be neither smaller nor larger than any number, so it would count as equal to all of
// them and break the map order.
template <typename T>
int compareScalar(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return compareFloat(a, b);
    } else {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
}

int compareValues(const EncodableValue& a, const EncodableValue& b);

// Lexicographic: the first differing element decides, and length counts only when one sequence is
// a prefix of the other. So [1, 2] sorts before [1, 2, 0], but [2] sorts after [1, 9].
template <typename T>
int compareSequences(const std::vector<T>& a, const std::vector<T>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int c;
        if constexpr (std::is_same_v<T, EncodableValue>) {
            c = compareValues(a[i], b[i]);
        } else {
            c = compareScalar(a[i], b[i]);
        }
        if (c != 0) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Both maps iterate in key order, so equal contents compare equal however they were inserted. At
// each position the key decides before the value: {"a": 9} sorts before {"b": 1}.
int compareMaps(const EncodableMap& a, const EncodableMap& b) {
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if (int c = compareValues(ia->first, ib->first)) return c;
        if (int c = compareValues(ia->second, ib->second)) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareValues(const EncodableValue& a, const EncodableValue& b) {
    const auto& va = a.variant();
    const auto& vb = b.variant();
    // Different types never compare equal: int32 5 sorts before int64 3, because its alternative
    // comes earlier in the variant. Past this line both sides hold the same alternative, so the
    // std::get below cannot throw.
    if (va.index() != vb.index()) return va.index() < vb.index() ? -1 : 1;
    return std::visit(
        [&](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(vb);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, QString>) {
                // QString::compare goes by code units, case-sensitively and without locale, so the
                // order is the same on every machine.
                const int c = x.compare(y);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                const int c = x.compare(y);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return compareMaps(x, y);
            } else if constexpr (requires { x.size(); }) {
                // Takes the number vectors and EncodableList. Strings, byte arrays and maps have
                // size() too, which is why their branches must come first.
                return compareSequences(x, y);
            } else {
                return compareScalar(x, y);
            }
        },
        va);
}

// Numbers take QString::number's default format, so floating elements show six significant digits:
// 1.23456789 prints as 1.23457.
template <typename T>
QString joinNumbers(const std::vector<T>& values) {
    QStringList parts;
    for (const T& v : values) parts << QString::number(v);
    return parts.join(", ");
}

}  // namespace

std::optional<bool> EncodableValue::toBool() const {
    if (const bool* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> EncodableValue::toInteger() const {
    if (const auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    return std::nullopt;
}

std::optional<double> EncodableValue::toDouble() const {
    if (const double* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

const EncodableValue* EncodableValue::member(const QString& key) const {
    const EncodableMap* m = map();
    if (!m) return nullptr;
    // The key is wrapped as a string value, so only string keys can match. The returned pointer
    // refers into this value's map and is good only while that entry exists.
    const auto it = m->find(EncodableValue(key));
    return it == m->end() ? nullptr : &it->second;
}

bool operator<(const EncodableValue& a, const EncodableValue& b) { return compareValues(a, b) < 0; }

bool operator==(const EncodableValue& a, const EncodableValue& b) { return compareValues(a, b) == 0; }

QString EncodableValue::debugString() const {
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return x ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return QString::number(x) + QStringLiteral("i32");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QString::number(x) + QStringLiteral("i64");
            } else if constexpr (std::is_same_v<T, double>) {
                // 17 significant digits tell any two different doubles apart; 0.1 prints as
                // 0.10000000000000001d.
                return QString::number(x, 'g', 17) + QStringLiteral("d");
            } else if constexpr (std::is_same_v<T, QString>) {
                return '"' + x + '"';
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("bytes[") + QString::fromLatin1(x.toHex()) + ']';
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                return QStringLiteral("i32[") + joinNumbers(x) + ']';
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                return QStringLiteral("i64[") + joinNumbers(x) + ']';
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                return QStringLiteral("f32[") + joinNumbers(x) + ']';
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                return QStringLiteral("f64[") + joinNumbers(x) + ']';
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QStringList parts;
                for (const auto& v : x) parts << v.debugString();
                return '[' + parts.join(", ") + ']';
            } else {
                QStringList parts;
                for (const auto& [k, v] : x) parts << k.debugString() + ": " + v.debugString();
                return '{' + parts.join(", ") + '}';
            }
        },
        v_);
}
