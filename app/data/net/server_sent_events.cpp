#include "data/net/server_sent_events.h"

#include "domain/format_error.h"
#include "domain/text.h"

namespace {

// The length of the part of `data` that ends with a whole UTF-8 sequence; what follows is the
// beginning of a sequence that the next piece completes. Malformed bytes are left to the decoder.
qsizetype completePrefix(const char* data, qsizetype size) {
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xC0) == 0x80) continue;
        const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? size - back : size;
    }
    return size;
}

}  // namespace

void Utf8LineSplitter::feed(const char* data, qsizetype size) {
    if (size <= 0) return;
    if (!carry_.isEmpty()) {
        carry_.append(data, size);
        const QByteArray bytes = std::exchange(carry_, {});
        const qsizetype complete = completePrefix(bytes.constData(), bytes.size());
        carry_ = bytes.mid(complete);
        split(text::decodeUtf8Strict(bytes.constData(), complete));
        return;
    }
    const qsizetype complete = completePrefix(data, size);
    if (complete < size) carry_ = QByteArray(data + complete, size - complete);
    split(text::decodeUtf8Strict(data, complete));
}

void Utf8LineSplitter::split(QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (c == u'\n') {
                start = i + 1;
                continue;
            }
        }
        if (c != u'\n' && c != u'\r') continue;
        QString line = std::exchange(partial_, {});
        line += text.mid(start, i - start);
        start = i + 1;
        afterCarriageReturn_ = c == u'\r';
        handler_(line);
    }
    partial_ += text.mid(start);
}

void Utf8LineSplitter::finish() {
    // The stream ended inside a sequence.
    if (!carry_.isEmpty()) throw FormatError(QStringLiteral("Neispravan UTF-8 zapis."));
    if (!partial_.isEmpty()) handler_(std::exchange(partial_, {}));
}
