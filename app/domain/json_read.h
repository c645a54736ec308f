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
inline std::string jsonUtf8(const QString& s) { return s.toStdString(); }

// UTF-8 JSON text; bad syntax or UTF-8 raises FormatError "Neispravan JSON zapis.".
Json parseJsonText(const QByteArray& utf8);
// Compact JSON text (no white space), UTF-8 without byte-order mark.
QByteArray compactJson(const Json& value);

// Standard Base64 with padding, or none when the text is not that.
std::optional<QByteArray> decodeBase64(const QString& text);
QString encodeBase64(const QByteArray& bytes);
