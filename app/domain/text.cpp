#include "domain/text.h"

#include "domain/format_error.h"

namespace text {

bool isTrimmable(char16_t c) {
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trim(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isTrimmable(s[begin].unicode())) ++begin;
    while (end > begin && isTrimmable(s[end - 1].unicode())) --end;
    if (begin == 0 && end == s.size()) return s;
    return s.mid(begin, end - begin);
}

bool isBlank(const QString& s) {
    for (QChar c : s)
        if (!isTrimmable(c.unicode())) return false;
    return true;
}

QString cut(const QString& s, qsizetype maxUnits) {
    if (maxUnits < 0) maxUnits = 0;
    if (s.size() <= maxUnits) return s;
    qsizetype n = maxUnits;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
    return s.left(n);
}

bool hasUnpairedSurrogate(const QString& s) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && s[i + 1].isLowSurrogate()) { ++i; continue; }
            return true;
        }
        if (c.isLowSurrogate()) return true;
    }
    return false;
}

QString sanitized(const QString& s) {
    if (!hasUnpairedSurrogate(s)) return s;
    QString out = s;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && out[i + 1].isLowSurrogate()) { ++i; continue; }
            out[i] = QChar(0xFFFD);
        } else if (c.isLowSurrogate()) {
            out[i] = QChar(0xFFFD);
        }
    }
    return out;
}

QString decodeUtf8Strict(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    QString out;
    out.reserve(size);
    auto fail = [] { throw FormatError(QStringLiteral("Neispravan UTF-8 zapis.")); };
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // ASCII run: the common case, copied without per-byte branching below.
            qsizetype j = i;
            while (j < size && p[j] < 0x80) ++j;
            out.append(QLatin1StringView(data + i, j - i));
            i = j;
            continue;
        }
        char32_t cp = 0;
        int extra = 0;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) { cp = b & 0x1F; extra = 1; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { cp = b & 0x0F; extra = 2; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { cp = b & 0x07; extra = 3; min = 0x10000; }
        else fail();
        if (i + extra >= size) fail();
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) fail();
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail();
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += extra + 1;
    }
    return out;
}

}  // namespace text
