#pragma once

#include <QByteArray>
#include <QString>

// SHA-256 through OpenSSL's EVP interface.
QByteArray sha256(const QByteArray& bytes);
QByteArray sha256(const char* data, qsizetype size);
// Lowercase hexadecimal digest.
QString sha256Hex(const QByteArray& bytes);
QString sha256Hex(const char* data, qsizetype size);
