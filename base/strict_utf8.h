#pragma once
// Strict UTF-8 and well-formed UTF-16, decided alike by the host (its arguments and handed-over
// paths) and the application (every text it reads).

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

// The text of strict UTF-8, or none for malformed bytes, overlong forms and encoded surrogates.
inline std::optional<QString> strictUtf8Text(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    QString out;
    out.reserve(size);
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
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
            min = 0x10000;
        } else return std::nullopt;
        if (i + extra >= size) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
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

// Whether the text holds a surrogate that is not half of a pair (it has no UTF-8 form).
inline bool containsUnpairedSurrogate(QStringView s) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && s[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return true;
        }
        if (c.isLowSurrogate()) return true;
    }
    return false;
}
