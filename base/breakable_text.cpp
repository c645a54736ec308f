#include "base/breakable_text.h"

namespace {

// Longer than any word of the language; such a run is a name or a code typed without spaces. It is
// broken into pieces of a few letters, so that even the narrowest dialog holds one.
constexpr qsizetype kLongestRun = 30;
constexpr qsizetype kPiece = 12;

bool endsRun(QChar c) { return c.isSpace() || c == kBreakPoint || c == QLatin1Char('-'); }

}  // namespace

QString breakableText(const QString& text) {
    QString out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !endsRun(text[end])) ++end;
        const bool overlong = end - start > kLongestRun;
        qsizetype piece = 0;
        for (qsizetype i = start; i < end; ++i) {
            // Never inside a character: not between the halves of a surrogate pair, nor before a mark.
            const QChar c = text[i];
            if (overlong && piece >= kPiece && !c.isLowSurrogate() && !c.isMark()) {
                out += kBreakPoint;
                piece = 0;
            }
            out += c;
            ++piece;
        }
        if (end < text.size()) out += text[end];
        start = end + 1;
    }
    return out.size() == text.size() ? text : out;
}
