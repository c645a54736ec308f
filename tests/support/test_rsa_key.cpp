/*
 * Generates an RSA key pair with OpenSSL, hands out its public half as a JSON Web Key and signs
 * payloads with the private half. Both the key's numbers and the token's parts pass through the
 * same unpadded base64url encoding. Signing claims only turns them into compact JSON first; the
 * token itself is put together in one place for claims and raw payloads alike.
 */
#include "support/test_rsa_key.h"

#include "domain/json_read.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <stdexcept>

struct TestRsaKey::Key {
    EVP_PKEY* pkey = nullptr;
};

// Leaves out the "=" padding, as JWS and JWK require: the single byte 01 gives "AQ", not "AQ==".
QString base64UrlOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

QByteArray bignumParam(EVP_PKEY* key, const char* name) {
    // Starting from null makes OpenSSL allocate the number, which this function then has to free.
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1) throw std::runtime_error("no RSA parameter");
    // Sized to the fewest bytes that hold the value, so no leading zero gets in: exponent 65537
    // becomes 01 00 01, or "AQAB" once encoded.
    QByteArray bytes(BN_num_bytes(value), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(value);
    return bytes;
}

}  // namespace

TestRsaKey::TestRsaKey(int bits) : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key_->pkey) throw std::runtime_error("RSA key generation failed");
}

// Defined here because the unique_ptr can delete Key only where the type is complete.
TestRsaKey::~TestRsaKey() { EVP_PKEY_free(key_->pkey); }

Json TestRsaKey::jwk(const QString& kid) const {
    return Json{{"kty", "RSA"},
                {"use", "sig"},
                {"kid", kid.toStdString()},
                {"n", base64UrlOf(bignumParam(key_->pkey, OSSL_PKEY_PARAM_RSA_N)).toStdString()},
                {"e", base64UrlOf(bignumParam(key_->pkey, OSSL_PKEY_PARAM_RSA_E)).toStdString()}};
}

QString TestRsaKey::sign(const Json& claims, const Json& header) const { return signPayload(compactJson(claims), header); }

// The header goes in as given and does not choose the algorithm: the signature is RSA with SHA-256
// even if "alg" names another.
QString TestRsaKey::signPayload(const QByteArray& payload, const Json& header) const {
    // The signature covers this encoded text, dot included, not the raw JSON.
    const QByteArray input = base64UrlOf(compactJson(header)).toLatin1() + '.' + base64UrlOf(payload).toLatin1();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    // The call without a buffer only asks for the size needed, 256 bytes for a 2048-bit key.
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.constData()),
                       size_t(input.size())) == 1) {
        signature.resize(qsizetype(length));
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size())) != 1)
            signature.clear();
        signature.resize(qsizetype(length));
    }
    EVP_MD_CTX_free(context);
    if (signature.isEmpty()) throw std::runtime_error("signing failed");
    return QString::fromLatin1(input) + u'.' + base64UrlOf(signature);
}
