/*
 * Checks pkceChallenge against a published test vector and oauthRandom for the shape and variety
 * its values must have.
 */
#include "data/net/pkce.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(Pkce, ChallengeIsTheS256OfTheVerifier) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, RandomValuesAre43UrlSafeCharactersAndDiffer) {
    // 43 characters is also the shortest code verifier that RFC 7636 accepts.
    const QRegularExpression shape("^[A-Za-z0-9_-]{43}$");
    QSet<QString> seen;
    for (int i = 0; i < 3; ++i) {
        const QString value = oauthRandom();
        EXPECT_TRUE(shape.match(value).hasMatch()) << value.toStdString();
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3);
}
