#include "domain/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

QByteArray sha256(const char* data, qsizetype size) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data, static_cast<size_t>(size), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

QByteArray sha256(const QByteArray& bytes) { return sha256(bytes.constData(), bytes.size()); }

QString sha256Hex(const char* data, qsizetype size) { return QString::fromLatin1(sha256(data, size).toHex()); }

QString sha256Hex(const QByteArray& bytes) { return sha256Hex(bytes.constData(), bytes.size()); }
