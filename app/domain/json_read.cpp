#include "domain/json_read.h"

#include "domain/format_error.h"

#include <limits>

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

Json parseJsonText(const QByteArray& utf8) {
    Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (value.is_discarded()) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
    return value;
}

QByteArray compactJson(const Json& value) {
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QByteArray> decodeBase64(const QString& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return std::move(result.decoded);
}

QString encodeBase64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }
