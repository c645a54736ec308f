#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

using Json = nlohmann::ordered_json;

// JSON text as the files of this system hold it: strict UTF-8 without a byte-order mark,
// compact, members in insertion order, integers told apart from floating-point numbers.
namespace json_text {

// Parses a whole JSON text. Invalid UTF-8 raises "Neispravan UTF-8 zapis.", any other syntax
// fault "Neispravan JSON zapis.". An escaped unpaired surrogate (\ud800) reads as U+FFFD, so a
// string read here never holds one.
Json parse(const char* data, qsizetype size);
inline Json parse(const QByteArray& bytes) { return parse(bytes.constData(), bytes.size()); }

// Compact text; strings are written as UTF-8 with only quotes, backslashes and control
// characters escaped.
std::string dump(const Json& value);

// A string value for writing: UTF-8, with any unpaired surrogate replaced by U+FFFD.
Json string(const QString& text);
// The text of a string value (which parse guarantees to be valid UTF-8).
QString toQString(const Json& value);

}  // namespace json_text
