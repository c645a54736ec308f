#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

// Splits the bytes of an event stream into lines as they arrive, in any pieces: strict UTF-8 (a
// sequence cut between two pieces is carried over, a malformed one raises FormatError
// "Neispravan UTF-8 zapis."), lines ending at "\n", "\r\n" or "\r" (a "\r" at the end of one piece
// and "\n" at the start of the next are one ending), handed on without their endings.
class Utf8LineSplitter {
public:
    using LineHandler = std::function<void(const QString& line)>;

    explicit Utf8LineSplitter(LineHandler handler) : handler_(std::move(handler)) {}

    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The end of the stream: a last line without an ending is handed on; bytes of a cut sequence
    // left over raise the UTF-8 error.
    void finish();

private:
    void split(QStringView text);

    LineHandler handler_;
    QByteArray carry_;
    QString partial_;
    bool afterCarriageReturn_ = false;
};
