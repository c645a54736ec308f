/*
 * Makes the random values and challenges for a PKCE sign-in, both written in the same unpadded
 * Base64url.
 */
#include "data/net/pkce.h"

#include "domain/sha256.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace {

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString oauthRandom() {
    // Eight 32-bit words are 256 bits: 42 characters carry 252 of them and the 43rd the last 4.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)));
}

QString pkceChallenge(const QString& verifier) { return base64Url(sha256(verifier.toLatin1())); }
