#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Our own small ZIP writer over zlib: every header field is fixed by the document and pack
// formats, so the bytes of an archive depend only on its entries.
class ZipWriter {
public:
    enum class Method { Stored, Deflated };

    // Adds one entry; `deflate` at the fastest level, or stored as is.
    void add(const QString& name, const QByteArray& bytes, Method method);
    // The whole archive.
    QByteArray finish() const;

private:
    struct Entry {
        QByteArray name;  // UTF-8
        QByteArray stored;
        quint32 crc = 0;
        qint64 size = 0;
        Method method = Method::Stored;
    };
    QList<Entry> entries_;
};
