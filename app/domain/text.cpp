/*
 * Trims, cuts and repairs UTF-16 text and decodes UTF-8 strictly. Trimming and the blank test
 * share one character set, and cutting and repair both treat a surrogate pair as one unit that
 * must not be split.
 */
#include "domain/text.h"

#include "base/strict_utf8.h"
#include "domain/format_error.h"

namespace text {

bool isTrimmable(char16_t c) {
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

// Text made up only of trimmable characters comes out empty, because `begin` runs up to `end`.
QString trim(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isTrimmable(s[begin].unicode())) ++begin;
    while (end > begin && isTrimmable(s[end - 1].unicode())) --end;
    if (begin == 0 && end == s.size()) return s;
    return s.mid(begin, end - begin);
}

bool isBlank(const QString& s) {
    // An empty string counts as blank.
    for (QChar c : s)
        if (!isTrimmable(c.unicode())) return false;
    return true;
}

QString cut(const QString& s, qsizetype maxUnits) {
    if (maxUnits < 0) maxUnits = 0;
    if (s.size() <= maxUnits) return s;
    qsizetype n = maxUnits;
    // `s[n]` exists because `s` is longer than the limit. With a limit of 3 and a pair at indexes
    // 2 and 3, the result is 2 units.
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
    return s.left(n);
}

bool hasUnpairedSurrogate(const QString& s) { return containsUnpairedSurrogate(s); }

QString sanitized(const QString& s) {
    if (!hasUnpairedSurrogate(s)) return s;
    QString out = s;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && out[i + 1].isLowSurrogate()) {
                // Steps over the low half, which would otherwise be replaced as unpaired on the
                // next pass.
                ++i;
                continue;
            }
            out[i] = QChar(0xFFFD);
        } else if (c.isLowSurrogate()) {
            out[i] = QChar(0xFFFD);
        }
    }
    return out;
}

QString decodeUtf8Strict(const char* data, qsizetype size) {
    std::optional<QString> decoded = strictUtf8Text(data, size);
    if (!decoded) throw FormatError(QStringLiteral("Neispravan UTF-8 zapis."));
    return *std::move(decoded);
}

}  // namespace text
