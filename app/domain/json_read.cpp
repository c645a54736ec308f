#include "domain/json_read.h"

#include "domain/format_error.h"
#include "domain/text.h"

#include <cstring>
#include <limits>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the escape "\uXXXX" at `p` (which points at the backslash), or -1.
int escapedUnit(const char* p, const char* end) {
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

// The parser refuses escaped unpaired surrogates; older files may hold them (the earlier
// writer escaped them), so each one is rewritten as \ufffd, which has the same length in
// the text and in the decoded string.
std::string withoutUnpairedSurrogateEscapes(const char* data, qsizetype size) {
    std::string out;
    const char* const end = data + size;
    const char* copied = data;
    const char* p = data;
    while ((p = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)))) != nullptr) {
        const int unit = escapedUnit(p, end);
        if (unit < 0xD800 || unit > 0xDFFF) {
            p += 2;  // any other escape, "\\" included, is two characters at least
            if (p >= end) break;
            continue;
        }
        if (unit <= 0xDBFF) {
            const int next = escapedUnit(p + 6, end);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                p += 12;
                continue;
            }
        }
        if (out.empty()) out.reserve(static_cast<size_t>(size));
        out.append(copied, p);
        out.append("\\ufffd");
        p += 6;
        copied = p;
    }
    if (copied == data) return {};
    out.append(copied, end);
    return out;
}

[[noreturn]] void syntaxError(const char* data, qsizetype size) {
    // Raises the decoder's own error when the text is not UTF-8 at all.
    text::decodeUtf8Strict(data, size);
    throw FormatError(QStringLiteral("Neispravan JSON zapis."));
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

Json parseJsonText(const char* data, qsizetype size) {
    // The parser would skip a byte-order mark; the system never writes one and refuses it.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
    const std::string rewritten = withoutUnpairedSurrogateEscapes(data, size);
    const char* begin = rewritten.empty() ? data : rewritten.data();
    const char* end = rewritten.empty() ? data + size : rewritten.data() + rewritten.size();
    // The parser checks the UTF-8 of every string and allows nothing but ASCII outside them,
    // so a text it accepts is valid strict UTF-8.
    Json value = Json::parse(begin, end, nullptr, false);
    if (value.is_discarded()) syntaxError(data, size);
    return value;
}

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
