/*
 * Checks a signed sign-in token and hands back its claims. The usable RSA keys are taken from the
 * key set first, then the token's signature is verified, going inward where one token wraps
 * another. Only the payload that comes out of this is parsed as claims and compared with what the
 * caller expects. Faults found along the way end in refuse(), so the caller gets one sentence
 * whatever the cause. The strict Base64url decoder serves both the keys and the token parts.
 */
#include "data/net/id_token.h"

#include "domain/format_error.h"
#include "domain/json_read.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Nothing a token of ours needs comes near this; a larger one is not read at all.
constexpr qsizetype kMaxTokenBytes = 64 * 1024;
// A signed token inside a signed token is verified in turn, this deep at most.
constexpr int kMaxNesting = 2;
// Keys shorter than this are refused (RFC 7518, 3.3); longer ones are not plausible.
constexpr int kMinModulusBits = 2048;
constexpr int kMaxModulusBits = 8192;

// Being noreturn, it lets callers dereference an optional or iterator right after the check that
// calls it.
[[noreturn]] void refuse() {
    throw FormatError(
        QStringLiteral("Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu."));
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The kid is none when the key set gives no name for the key. The type can only be moved, as it
// owns its key.
struct SigningKey {
    std::optional<std::string> kid;
    Pkey key;
};

// None stands for both a missing member and one of another type. Comparing the result with an
// expected string therefore refuses both cases at once, even when the expected string is empty.
std::optional<std::string> stringOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Builds a public key from big-endian modulus and exponent bytes, or returns null when any step
// fails. The caller owns the key.
Pkey rsaKey(const QByteArray& modulus, const QByteArray& exponent) {
    if (modulus.isEmpty() || exponent.isEmpty() || exponent.size() > 8) return nullptr;
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.constData()), int(modulus.size()), nullptr);
    BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.constData()), int(exponent.size()), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* context = nullptr;
    EVP_PKEY* key = nullptr;
    // The size is counted on the number, not on the byte length, so leading zero bytes do not help
    // a short modulus: 255 significant bytes give at most 2040 bits and are refused.
    const int bits = n ? BN_num_bits(n) : 0;
    if (n && e && builder && bits >= kMinModulusBits && bits <= kMaxModulusBits && !BN_is_zero(e) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) && (params = OSSL_PARAM_BLD_to_param(builder)) &&
        (context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(context) > 0) {
        if (EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) key = nullptr;
    }
    // Each of these accepts null, so this one cleanup serves every way the chain above can stop.
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    BN_free(n);
    BN_free(e);
    return Pkey(key);
}

// A set of the wrong shape is refused, but a single key that cannot be used is only skipped, so an
// elliptic-curve key beside the RSA ones does no harm. The result may be empty; the caller checks
// that.
std::vector<SigningKey> signingKeys(const Json& keySet) {
    if (!keySet.is_object()) refuse();
    const auto keys = keySet.find("keys");
    if (keys == keySet.end() || !keys->is_array()) refuse();
    std::vector<SigningKey> out;
    for (const Json& jwk : *keys) {
        if (!jwk.is_object() || stringOf(jwk, "kty") != "RSA") continue;
        const auto use = jwk.find("use");
        // A key without a use, or with null, is accepted; one marked for something else, such as
        // "enc", is passed over.
        if (use != jwk.end() && !use->is_null() && !(use->is_string() && use->get<std::string>() == "sig")) continue;
        const auto n = stringOf(jwk, "n"), e = stringOf(jwk, "e");
        if (!n || !e) continue;
        const auto modulus = decodeBase64Url(QByteArrayView(n->data(), qsizetype(n->size())));
        const auto exponent = decodeBase64Url(QByteArrayView(e->data(), qsizetype(e->size())));
        if (!modulus || !exponent) continue;
        Pkey key = rsaKey(*modulus, *exponent);
        if (!key) continue;
        out.push_back({stringOf(jwk, "kid"), std::move(key)});
    }
    return out;
}

bool verifies(EVP_PKEY* key, const QByteArray& signingInput, const QByteArray& signature) {
    // An RSA signature is exactly as long as the modulus: 256 bytes for a 2048-bit key.
    if (signature.size() != EVP_PKEY_get_size(key)) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Only 1 means a match: 0 is a wrong signature and a negative value an error, which a plain
    // truth test would accept. No padding is set, so OpenSSL's RSA default, PKCS #1 v1.5, applies,
    // as RS256 requires.
    bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestVerify(
                  context, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                  reinterpret_cast<const unsigned char*>(signingInput.constData()), size_t(signingInput.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

// Whatever the parser throws is replaced by the common refusal, so no parser message reaches the
// caller.
Json parseObject(const QByteArray& utf8) {
    Json value;
    try {
        value = parseJsonText(utf8);
    } catch (...) {
        refuse();
    }
    if (!value.is_object()) refuse();
    return value;
}

// The verified payload of a compact JWS.
QByteArray verifiedPayload(const QByteArray& token, const std::vector<SigningKey>& keys, int depth) {
    if (token.size() > kMaxTokenBytes) refuse();
    // Empty fields are kept by the split, so "a..c" still counts as three parts; the header and
    // signature are tested for emptiness below.
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) refuse();
    const auto headerBytes = decodeBase64Url(parts[0]);
    const auto payload = decodeBase64Url(parts[1]);
    const auto signature = decodeBase64Url(parts[2]);
    if (!headerBytes || !payload || !signature || parts[0].isEmpty() || parts[2].isEmpty()) refuse();
    const Json header = parseObject(*headerBytes);
    if (stringOf(header, "alg") != "RS256") refuse();
    // Extensions we do not understand must not be ignored (RFC 7515, 4.1.11).
    if (header.contains("crit")) refuse();
    const auto kid = header.find("kid");
    if (kid != header.end() && !kid->is_string()) refuse();
    // The signature covers the encoded text as it was sent, so the parts are joined again
    // undecoded.
    const QByteArray signingInput = parts[0] + '.' + parts[1];
    bool verified = false;
    for (const SigningKey& key : keys) {
        // The kid only narrows the choice: a key is skipped when both sides have a name and the
        // names differ. For a header naming "a" and keys "b", unnamed and "a", the last two are
        // tried.
        if (kid != header.end() && key.kid && *key.kid != kid->get<std::string>()) continue;
        if (verifies(key.key.get(), signingInput, *signature)) {
            verified = true;
            break;
        }
    }
    if (!verified) refuse();
    const auto contentType = stringOf(header, "cty");
    if (contentType && QByteArray::fromStdString(*contentType).toUpper() == "JWT") {
        // Depths 0, 1 and 2 are read, so three signed layers pass and a fourth is refused. Each
        // layer is verified with the same keys.
        if (depth >= kMaxNesting) refuse();
        return verifiedPayload(*payload, keys, depth + 1);
    }
    return *payload;
}

// Infinite and not-a-number floats do not count as numbers, so they never reach greaterThan.
bool isNumber(const Json& value) {
    return value.is_number() && !(value.is_number_float() && !std::isfinite(value.get<double>()));
}

// The value must be a number already. Unsigned values are compared unsigned, since one above the
// qint64 range would turn negative if converted. With bound -5 and value 0 the clamped comparison
// 0 > 0 is false, and the test for a negative bound gives the right answer.
bool greaterThan(const Json& value, qint64 bound) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        if (value.is_number_unsigned()) return value.get<quint64>() > quint64(std::max<qint64>(bound, 0)) || bound < 0;
        return value.get<qint64>() > bound;
    }
    return value.get<double>() > double(bound);
}

}  // namespace

// The alphabet check also rejects "=" and white space. "QQ" decodes to the byte 0x41; "QR" would
// give the same byte, but encodes back to "QQ" and is refused. Empty text gives an empty array,
// not none.
std::optional<QByteArray> decodeBase64Url(QByteArrayView text) {
    for (const char c : text) {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return std::nullopt;
    }
    // One character left over carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        text.toByteArray(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    // Only the canonical spelling: unused low bits must be zero, so a token has one form only.
    if (result.decoded.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) != text)
        return std::nullopt;
    return *result;
}

Json validateChatGptIdToken(const QString& idToken, const Json& keySet, const IdTokenExpectation& expected) {
    const std::vector<SigningKey> keys = signingKeys(keySet);
    if (keys.empty()) refuse();
    // No claim is looked at before the signature has been verified.
    const Json claims = parseObject(verifiedPayload(idToken.toUtf8(), keys, 0));

    const std::string clientId = expected.clientId.toStdString();
    const auto aud = claims.find("aud");
    if (aud == claims.end()) refuse();
    bool audienceOk = false;
    if (aud->is_string()) {
        audienceOk = aud->get<std::string>() == clientId;
    } else if (aud->is_array()) {
        for (const Json& entry : *aud)
            audienceOk = audienceOk || (entry.is_string() && entry.get<std::string>() == clientId);
        // With two or more audiences, being among them is not enough: azp must name this client
        // too. An array of one entry needs no azp.
        if (audienceOk && aud->size() >= 2 && stringOf(claims, "azp") != clientId) refuse();
    }
    if (!audienceOk) refuse();
    if (stringOf(claims, "iss") != expected.issuer.toStdString()) refuse();
    if (stringOf(claims, "nonce") != expected.nonce.toStdString()) refuse();
    const auto exp = claims.find("exp");
    // Expiry has no tolerance: at second 1000 an exp of 1000 is refused and 1001 passes.
    if (exp == claims.end() || !isNumber(*exp) || !greaterThan(*exp, expected.nowSeconds)) refuse();
    const auto nbf = claims.find("nbf");
    // A start time may lie up to 30 seconds ahead, to allow for clocks that differ: at second
    // 1000, 1030 passes and 1031 is refused.
    if (nbf != claims.end() && isNumber(*nbf) && greaterThan(*nbf, expected.nowSeconds + 30)) refuse();
    const auto sub = stringOf(claims, "sub");
    if (!sub || sub->empty()) refuse();
    // The subject is compared only when the caller already knows the user; otherwise any non-empty
    // one is accepted.
    if (expected.subject && *sub != expected.subject->toStdString()) refuse();
    return claims;
}
