/*
 * Computes SHA-256 either in one call or piece by piece, and throws when OpenSSL reports a
 * failure. The one-call overloads all end in the first function; the stream keeps an OpenSSL
 * context from construction through `add` to `hexDigest`.
 */
#include "domain/sha256.h"

#include "domain/vector_state.h"

#include <openssl/evp.h>

#include <stdexcept>

QByteArray sha256(const char* data, qsizetype size) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    clearUpperVectorState();
    if (EVP_Digest(data, static_cast<size_t>(size), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

QByteArray sha256(const QByteArray& bytes) { return sha256(bytes.constData(), bytes.size()); }

QString sha256Hex(const char* data, qsizetype size) { return QString::fromLatin1(sha256(data, size).toHex()); }

QString sha256Hex(const QByteArray& bytes) { return sha256Hex(bytes.constData(), bytes.size()); }

// Defined here so that the header needs no OpenSSL type.
struct Sha256Stream::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
};

Sha256Stream::Sha256Stream() : context_(new Context) {
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
        // A constructor that throws gets no destructor call, so both allocations are released
        // here; freeing a null context is allowed.
        EVP_MD_CTX_free(context_->md);
        delete context_;
        throw std::runtime_error("SHA-256 failed");
    }
}

Sha256Stream::~Sha256Stream() {
    EVP_MD_CTX_free(context_->md);
    delete context_;
}

void Sha256Stream::add(const char* data, qsizetype size) {
    clearUpperVectorState();
    if (size > 0 && EVP_DigestUpdate(context_->md, data, static_cast<size_t>(size)) != 1)
        throw std::runtime_error("SHA-256 failed");
}

// Finalizing ends the context and nothing starts it again, so call this once, after the last
// `add`.
QString Sha256Stream::hexDigest() {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1 || length != 32)
        throw std::runtime_error("SHA-256 failed");
    return QString::fromLatin1(digest.toHex());
}
