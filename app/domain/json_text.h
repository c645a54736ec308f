#pragma once

#include "domain/json_value.h"

#include <QByteArray>

#include <memory>

class JsonNestingScan;

// Texts up to this size are parsed without watching their nesting as they arrive: the parser's
// room for them is small, and it refuses deep nesting itself.
inline constexpr qint64 kJsonUnwatchedBytes = 2 * 1024 * 1024;

// A whole JSON text, parsed and checked, and walked through JsonValue views of it.
// Strict UTF-8 without a byte-order mark. Malformed UTF-8 raises FormatError
// "Neispravan UTF-8 zapis.", any other fault "Neispravan JSON zapis." (nesting deeper than
// kJsonMaxDepth too). An escaped unpaired surrogate (\ud800, as earlier writers left them) reads
// as U+FFFD, and an integer beyond the 64-bit ranges as the nearest double, as earlier readers
// took them.
class JsonText {
public:
    static JsonText parse(const char* data, qsizetype size);
    static JsonText parse(const QByteArray& utf8) { return parse(utf8.constData(), utf8.size()); }
    // A text that was fed whole to `scanned` already (piece by piece as it was inflated, say), so
    // its nesting is not scanned again.
    static JsonText parse(const QByteArray& utf8, const JsonNestingScan& scanned);

    JsonText(JsonText&&) noexcept = default;
    JsonText& operator=(JsonText&&) noexcept = default;
    ~JsonText();

    JsonValue root() const { return JsonValue(root_); }

private:
    JsonText() = default;
    static JsonText parseScanned(const char* data, qsizetype size, bool unicodeEscapes);
    // The views point into the parser's document, so it stays where it is.
    std::unique_ptr<simdjson::dom::parser> parser_;
    simdjson::dom::element root_;
};
