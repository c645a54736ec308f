#pragma once

#include "domain/skrib_document.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Small helpers shared by the JSON formats of the model.

// The value as a 64-bit integer when it is a JSON integer that fits; "5.0" is a float, not an integer,
// and an unsigned value above the signed range is refused rather than wrapped.
std::optional<qint64> jsonInteger(const Json& value);
// The text of a JSON string (which the parser has already checked to be UTF-8).
QString jsonString(const Json& value);
// UTF-8 for a JSON string; an unpaired surrogate becomes U+FFFD, so the text always encodes.
std::string jsonUtf8(const QString& s);

// Members of a JSON object (which the caller has checked to be one): the text of a string member,
// none when it is absent or of another kind; an array member, empty when absent or of another kind.
std::optional<QString> stringMember(const Json& object, const char* name);
// The text of a string member that must be there; std::invalid_argument naming the key otherwise.
QString requiredString(const Json& object, const char* name);
const Json& arrayMember(const Json& object, const char* name);

// Arrays and objects nest at most this deep in any text read.
inline constexpr int kJsonMaxDepth = 64;

// Follows a JSON text piece by piece and raises FormatError "Neispravan JSON zapis." as soon as
// arrays and objects nest deeper than kJsonMaxDepth, so a manifest can be refused while it is
// still being inflated.
class JsonNestingScan {
public:
    void feed(const char* data, qint64 size);
    // Whether a string of the text fed so far holds a \u escape.
    bool sawUnicodeEscape() const { return unicodeEscape_; }

private:
    // 64 bytes at once; false, having changed nothing, when they need the byte-wise scan.
    bool feedBlock(const unsigned char* p);
    void feedBytes(const unsigned char* p, const unsigned char* end);

    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool unicodeEscape_ = false;
};

// A whole JSON text in strict UTF-8 without a byte-order mark. Malformed UTF-8 raises FormatError
// "Neispravan UTF-8 zapis.", any other fault "Neispravan JSON zapis." (nesting deeper than kJsonMaxDepth too). An
// escaped unpaired surrogate (\ud800, as earlier writers left them) reads as U+FFFD, so no string read here holds one.
Json parseJsonText(const char* data, qsizetype size);
inline Json parseJsonText(const QByteArray& utf8) { return parseJsonText(utf8.constData(), utf8.size()); }
// Compact JSON text (no white space), UTF-8 without byte-order mark.
QByteArray compactJson(const Json& value);

// Standard Base64 with padding, or none when the text is not that.
std::optional<QByteArray> decodeBase64(const QString& text);
std::optional<QByteArray> decodeBase64(const char* data, qsizetype size);
QString encodeBase64(const QByteArray& bytes);
