#pragma once

#include <QString>

// Text helpers shared by the whole model (decks, library, study runs). Lengths are UTF-16 code units.
namespace text {

// Unicode White_Space or U+FEFF.
bool isTrimmable(char16_t c);
// Removes White_Space and U+FEFF at both ends (QString::trimmed misses U+FEFF and U+0085 etc.).
QString trim(const QString& s);
bool isBlank(const QString& s);

// The first `maxUnits` code units, one fewer when the cut would split a surrogate pair.
QString cut(const QString& s, qsizetype maxUnits);

// Every unpaired surrogate becomes U+FFFD (same length, so offsets into the text stay valid).
QString sanitized(const QString& s);
bool hasUnpairedSurrogate(const QString& s);

// Strict UTF-8: malformed bytes, overlong forms and encoded surrogates raise a FormatError
// with the sentence "Neispravan UTF-8 zapis.".
QString decodeUtf8Strict(const char* data, qsizetype size);
inline QString decodeUtf8Strict(const QByteArray& bytes) { return decodeUtf8Strict(bytes.constData(), bytes.size()); }

}  // namespace text
