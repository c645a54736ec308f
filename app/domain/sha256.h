#pragma once

#include <QByteArray>
#include <QString>

// SHA-256 through OpenSSL's EVP interface.
QByteArray sha256(const QByteArray& bytes);
QByteArray sha256(const char* data, qsizetype size);
// Lowercase hexadecimal digest.
QString sha256Hex(const QByteArray& bytes);
QString sha256Hex(const char* data, qsizetype size);

// SHA-256 of bytes given piece by piece, for a text that is never held whole.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // Lowercase hexadecimal digest of everything added; ends the stream.
    QString hexDigest();

private:
    struct Context;
    Context* context_;
};
