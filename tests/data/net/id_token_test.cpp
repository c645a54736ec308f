/*
 * Checks the validation of signed identity tokens and the strict decoding beneath it. A test
 * builds a claim set, lets one of two RSA keys sign it and validates the result against a key set
 * that by default holds only the first key. In the forgery cases one thing is changed at a time,
 * so a refusal points at one rule. The current time is passed in with the expectation, which keeps
 * expiry independent of the clock.
 */
#include "data/net/id_token.h"

#include "support/error_of.h"
#include "support/test_rsa_key.h"

#include <gtest/gtest.h>

namespace {

// The one sentence for every refusal tested here; it does not tell which check failed.
const QString kRefused = "Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu.";
constexpr qint64 kNow = 1'750'000'000;

// One key pair for the suite: generating RSA keys is slow.
TestRsaKey& serverKey() {
    static TestRsaKey key;
    return key;
}
// Its public half is in a key set only where a test adds it, so its signatures count as forged.
TestRsaKey& otherKey() {
    static TestRsaKey key;
    return key;
}

Json claims() {
    return Json{{"aud", "client_abc"}, {"iss", "https://auth.example"}, {"nonce", "n-1"},
                {"sub", "user-1"},     {"exp", kNow + 60},              {"email", "ana@example.com"}};
}

// Without a subject, a token for any user passes, as long as its sub is not empty.
IdTokenExpectation expected(std::optional<QString> subject = std::nullopt) {
    return {"client_abc", "https://auth.example", "n-1", std::move(subject), kNow};
}

Json keySet() { return Json{{"keys", Json::array({serverKey().jwk()})}}; }

QString check(const QString& token, const Json& keys = keySet(), const IdTokenExpectation& e = expected()) {
    // The result is the error's sentence, or (no error) for an accepted token.
    return errorOf([&] { validateChatGptIdToken(token, keys, e); });
}

}  // namespace

TEST(IdToken, AcceptsATokenOfTheServerAndGivesItsClaims) {
    const Json result = validateChatGptIdToken(serverKey().sign(claims()), keySet(), expected("user-1"));
    EXPECT_EQ(result.at("email"), "ana@example.com");
}

TEST(IdToken, RefusesForgedTokens) {
    Json wrongAudience = claims();
    wrongAudience["aud"] = "client_other";
    Json expired = claims();
    expired["exp"] = kNow;  // equal to now is expired already
    Json wrongIssuer = claims();
    wrongIssuer["iss"] = "https://auth.example/";
    Json wrongNonce = claims();
    wrongNonce["nonce"] = "n-2";
    Json noSubject = claims();
    noSubject["sub"] = "";
    EXPECT_EQ(check(otherKey().sign(claims())), kRefused) << "signed by another key";
    EXPECT_EQ(check(serverKey().sign(wrongAudience)), kRefused);
    EXPECT_EQ(check(serverKey().sign(expired)), kRefused);
    EXPECT_EQ(check(serverKey().sign(wrongIssuer)), kRefused);
    EXPECT_EQ(check(serverKey().sign(wrongNonce)), kRefused);
    EXPECT_EQ(check(serverKey().sign(noSubject)), kRefused);
    EXPECT_EQ(check(serverKey().sign(claims()), keySet(), expected("user-2")), kRefused) << "another user";
}

TEST(IdToken, RefusesOtherAlgorithmsAndBrokenTokens) {
    const QString good = serverKey().sign(claims());
    const QStringList parts = good.split('.');
    const QString unsignedToken = base64UrlOf(R"({"alg":"none"})") + '.' + parts[1] + '.';
    const QString hmacHeader = base64UrlOf(R"({"alg":"HS256"})") + '.' + parts[1] + '.' + parts[2];
    QString flipped = good;
    // The fifth character from the end lies inside the signature, clear of the last one with its
    // unused bits, so the swap changes real signature bits.
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(check(unsignedToken), kRefused);
    EXPECT_EQ(check(hmacHeader), kRefused);
    EXPECT_EQ(check(flipped), kRefused);
    EXPECT_EQ(check(parts[0] + '.' + parts[1]), kRefused);
    EXPECT_EQ(check(good + "="), kRefused);
    EXPECT_EQ(check(serverKey().sign(claims(), Json{{"alg", "RS256"}, {"crit", {"x"}}})), kRefused);
}

TEST(IdToken, RefusesASignatureSpelledWithUnusedBitsSet) {
    const QString good = serverKey().sign(claims());
    // 256 signature bytes end in a character whose four low bits carry nothing.
    static const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString respelled = good;
    // 256 bytes are 85 groups of three and one byte over, which takes two characters; the last
    // carries 2 bits, so its index is a multiple of 16. For example Q (16) becomes R (17), which a
    // lenient decoder reads as the same byte.
    const qsizetype last = alphabet.indexOf(good.back());
    ASSERT_EQ(last % 16, 0);
    respelled.back() = alphabet[last | 1];
    EXPECT_EQ(check(good), "(no error)");
    EXPECT_EQ(check(respelled), kRefused);
}

struct Base64UrlCase {
    const char* text;
    std::optional<QByteArray> bytes;
};

TEST(Base64Url, DecodesOnlyTheCanonicalUnpaddedUrlSpelling) {
    const Base64UrlCase cases[] = {
        {"", QByteArray()},
        {"QQ", QByteArray("A")},
        {"QUI", QByteArray("AB")},
        {"QUJD", QByteArray("ABC")},
        {"ctw", QByteArray("\x72\xdc")},
        {"-_8", QByteArray("\xfb\xff")},
        {"cty", std::nullopt},   // the same bytes as "ctw" with an unused bit set
        {"QR", std::nullopt},    // "A" with unused bits set
        {"QUJ", std::nullopt},
        {"Q", std::nullopt},     // a length of 1 mod 4 holds no whole byte
        {"QUJDR", std::nullopt},
        {"QQ==", std::nullopt},  // padding
        {"+/8", std::nullopt},   // the standard alphabet
        {"QU I", std::nullopt},
    };
    for (const Base64UrlCase& c : cases)
        EXPECT_EQ(decodeBase64Url(c.text), c.bytes) << c.text;
}

TEST(IdToken, UsesOnlyRsaSigningKeysOfTheSet) {
    const QString token = serverKey().sign(claims());
    Json encryption = serverKey().jwk();
    encryption["use"] = "enc";
    Json nullUse = serverKey().jwk();
    nullUse["use"] = nullptr;
    Json wrongKid = serverKey().jwk("k2");
    EXPECT_EQ(check(token, Json{{"keys", Json::array({encryption})}}), kRefused);
    EXPECT_EQ(check(token, Json{{"keys", "none"}}), kRefused);
    // A key that does not fit is passed over for the next one, and a null use counts as no
    // restriction.
    EXPECT_EQ(check(token, Json{{"keys", Json::array({otherKey().jwk(), nullUse})}}), "(no error)");
    // The token names its key "k1" only when the header says so; this one names none.
    EXPECT_EQ(check(token, Json{{"keys", Json::array({wrongKid})}}), "(no error)");
    const QString named = serverKey().sign(claims(), Json{{"alg", "RS256"}, {"kid", "k1"}});
    EXPECT_EQ(check(named, Json{{"keys", Json::array({wrongKid})}}), kRefused);
}

// The start of validity gets 30 seconds of leeway; the expiry gets none, since a token ending
// exactly now is refused above.
TEST(IdToken, NotBeforeMayLieAtMost30SecondsAhead) {
    Json ahead30 = claims();
    ahead30["nbf"] = kNow + 30;
    Json ahead31 = claims();
    ahead31["nbf"] = kNow + 31;
    EXPECT_EQ(check(serverKey().sign(ahead30)), "(no error)");
    EXPECT_EQ(check(serverKey().sign(ahead31)), kRefused);
}

TEST(IdToken, SeveralAudiencesNeedTheClientAsAuthorizedParty) {
    Json two = claims();
    two["aud"] = Json::array({"client_abc", "api"});
    Json twoWithAzp = two;
    twoWithAzp["azp"] = "client_abc";
    Json single = claims();
    // With one audience, a foreign azp does not matter.
    single["azp"] = "someone_else";
    Json oneInArray = claims();
    oneInArray["aud"] = Json::array({"client_abc"});
    EXPECT_EQ(check(serverKey().sign(two)), kRefused);
    EXPECT_EQ(check(serverKey().sign(twoWithAzp)), "(no error)");
    EXPECT_EQ(check(serverKey().sign(single)), "(no error)");
    EXPECT_EQ(check(serverKey().sign(oneInArray)), "(no error)");
}

TEST(IdToken, VerifiesANestedTokenInTurn) {
    const Json nested{{"alg", "RS256"}, {"cty", "JWT"}};
    const QString good = serverKey().signPayload(serverKey().sign(claims()).toLatin1(), nested);
    // The outer signature is valid here, so only checking the inner token too can refuse it.
    const QString forgedInside = serverKey().signPayload(otherKey().sign(claims()).toLatin1(), nested);
    EXPECT_EQ(check(good), "(no error)");
    EXPECT_EQ(check(forgedInside), kRefused);
}
