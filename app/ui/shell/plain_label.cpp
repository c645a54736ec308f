#include "ui/shell/plain_label.h"

#include <QLabel>

namespace {

// Longer than any word of the language; such a run is a name or a code typed without spaces. It is
// broken into pieces of a few letters, so that even the narrowest dialog holds one.
constexpr qsizetype kLongestRun = 30;
constexpr qsizetype kPiece = 12;
constexpr QChar kZeroWidthSpace(0x200B);

bool endsRun(QChar c) {
    return c.isSpace() || c == kZeroWidthSpace || c == QLatin1Char('-');
}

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
                out += kZeroWidthSpace;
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

QLabel* plainLabel(const QString& text, QWidget* parent, LabelLines lines) {
    const bool wrapped = lines == LabelLines::wrapped;
    auto* label = new QLabel(wrapped ? breakableText(text) : text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrapped);
    return label;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QFont& font) {
    QLabel* label = plainLabel(text, parent, LabelLines::wrapped);
    label->setFont(font);
    return label;
}

QLabel* plainLabel(const QString& text, QWidget* parent, Theme::TextStyle style) {
    return plainLabel(text, parent, Theme::font(style));
}
