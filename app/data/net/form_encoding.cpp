/*
 * Turns name and value pairs into form-encoded text and back. Encoding works byte by byte on the
 * UTF-8 text; parsing splits at "&" and the first "=" before it decodes, so an escaped separator
 * inside a value stays part of that value.
 */
#include "data/net/form_encoding.h"

#include <QStringDecoder>

namespace {

bool staysAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<QString> decodeComponent(QByteArrayView piece) {
    QByteArray bytes;
    bytes.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the piece: "%41" has size 3 and passes at i = 0, "%4"
            // has size 2 and is refused.
            if (i + 2 >= piece.size()) return std::nullopt;
            const int high = hexValue(piece[i + 1]), low = hexValue(piece[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QByteArray formEncodeComponent(const QString& text) {
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Worst case: each byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 too:
        // "é" is C3 A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (staysAsIs(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

QByteArray formEncode(const FormFields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += formEncodeComponent(name);
        out += '=';
        out += formEncodeComponent(value);
    }
    return out;
}

std::optional<FormFields> parseFormFields(const QByteArray& encoded) {
    FormFields fields;
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty()) continue;
        const qsizetype eq = piece.indexOf('=');
        const auto name = decodeComponent(eq < 0 ? QByteArrayView(piece) : QByteArrayView(piece).first(eq));
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const auto value = decodeComponent(eq < 0 ? QByteArrayView() : QByteArrayView(piece).sliced(eq + 1));
        if (!name || !value) return std::nullopt;
        fields.append(qMakePair(*name, *value));
    }
    return fields;
}
