/*
 * Checks what initialize() makes of the stored sign-in when it is damaged, written in an older
 * form, or out of reach in a failing store. The tests put text or a failure into the store, use
 * make() where a new connection has to read it afresh, and judge by the future, the accounts and
 * the entry written back. The last two tests need no connection and check the rules for server
 * addresses.
 */
#include "chat_gpt_connection_fixture.h"

#include "data/ai/ai_settings.h"

#include <QDateTime>

namespace {

const char kKey[] = "skribbets.chatgpt.connection.v1";
const QString kUnreadable = "Spremljenu prijavu nije moguće pročitati. Ručni prijenos je dostupan.";

}  // namespace

TEST_F(ChatGptConnectionTest, ADamagedEntryIsReportedOnceAndThenCountsAsNoSignIn) {
    // In turn: broken JSON, no list of accounts, an account without its other fields, and an
    // expiry that is no time.
    for (const QString& damaged : {QString("{"), QString(R"({"hostId":"h","activeId":null})"),
                                   QString(R"({"hostId":"h","accounts":[{"clientId":"c"}]})"),
                                   QString(R"({"hostId":"h","accounts":[{"clientId":"c","subject":"s","label":"l","expiresAt":"never","scopes":[]}]})")}) {
        store.set(kKey, damaged);
        make();
        EXPECT_EQ(failureOf(connection->initialize()), kUnreadable) << damaged.toStdString();
        EXPECT_EQ(failureOf(connection->initialize()), "(no error)") << "said once";
        EXPECT_TRUE(connection->accounts().isEmpty());
        EXPECT_TRUE(entry().at("hostId").is_string()) << "replaced by an empty sign-in";
    }
    signIn();
    EXPECT_EQ(connection->accounts().size(), 1);
}

TEST_F(ChatGptConnectionTest, AStoredTokenThatCouldNotBeSentMakesTheEntryDamaged) {
    // Complete but for the space in the access token, which a bearer token cannot contain.
    store.set(kKey, R"({"hostId":"h","activeId":"c","accounts":[{"clientId":"c","subject":"s","label":"l",)"
                    R"("accessToken":"a b","refreshToken":null,"expiresAt":"2025-03-01T14:05:09.123Z","scopes":[]}]})");
    make();
    EXPECT_EQ(failureOf(connection->initialize()), kUnreadable);
}

TEST_F(ChatGptConnectionTest, AnOldEntryIsReadWithItsLocalTimesAndWrittenBackInUtc) {
    // There is no hostId, and the expiry has no Z, so it is read as local time.
    store.set(kKey, R"({"activeId":"c","accounts":[{"clientId":"c","subject":"s","label":"Ana",)"
                    R"("accessToken":"a","refreshToken":"r","expiresAt":"2025-03-01T14:05:09.123","scopes":["chatgpt.tokens.use.direct"]}]})");
    make();
    ASSERT_EQ(failureOf(connection->initialize()), "(no error)");
    // Built from local time as well, so the test holds in whatever zone the machine is set to. One
    // hour ahead of UTC, 14:05:09.123 is written back as 13:05:09.123Z.
    const QDateTime local(QDate(2025, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime);
    EXPECT_EQ(connection->accounts()[0].expiresAt.millis(), local.toMSecsSinceEpoch());
    EXPECT_EQ(connection->activeId(), "c");
    const Json written = entry();
    EXPECT_TRUE(written.at("hostId").get<std::string>().starts_with("urn:uuid:")) << "a missing host id is made";
    EXPECT_EQ(written.at("accounts").at(0).at("expiresAt"),
              local.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() + "Z");
    // Read back once more, the same instant.
    make();
    // The stored time now ends in Z; reading it as local again would move it by the zone's offset.
    ASSERT_EQ(failureOf(connection->initialize()), "(no error)");
    EXPECT_EQ(connection->accounts()[0].expiresAt.millis(), local.toMSecsSinceEpoch());
}

TEST_F(ChatGptConnectionTest, AStoreThatFailsPassesItsFailureOn) {
    store.failWith("no secret service");
    EXPECT_EQ(failureOf(connection->initialize()), "Sigurna pohrana prijava nije dostupna. Provjeri upravitelja lozinki sustava pa pokušaj ponovno.");
    EXPECT_FALSE(connection->isInitialized());
}

TEST(ChatGptSettings, TheBuildsAddressesAreHttpsOn443) {
    EXPECT_EQ(ChatGptSettings::fromBuild().productionProblem(), "");
    EXPECT_EQ(ChatGptSettings::fromBuild().registrationClientId, "dynamic_agent_client");
    // One reason for refusal each: plain http, a port other than 443, a path, a user name.
    for (const char* origin : {"http://auth.example", "https://auth.example:8443", "https://auth.example/path",
                               "https://user@auth.example"})
        EXPECT_NE((ChatGptSettings{origin, "https://api.example", "x"}.productionProblem()), "") << origin;
    EXPECT_EQ((ChatGptSettings{"https://auth.example:443", "https://api.example", "x"}.productionProblem()), "");
}

TEST(ChatGptSettings, OriginsCompareSchemeHostAndPort) {
    EXPECT_TRUE(isOnOrigin(QUrl("https://auth.example/oauth/revoke"), "https://auth.example"));
    EXPECT_TRUE(isOnOrigin(QUrl("https://auth.example:443/r"), "https://auth.example"));
    EXPECT_FALSE(isOnOrigin(QUrl("https://auth.example:8443/r"), "https://auth.example"));
    EXPECT_FALSE(isOnOrigin(QUrl("http://auth.example/r"), "https://auth.example"));
    EXPECT_FALSE(isOnOrigin(QUrl("https://evil.example/r"), "https://auth.example"));
    // Scheme, host and port agree here; the user name alone is enough to refuse.
    EXPECT_FALSE(isOnOrigin(QUrl("https://me@auth.example/r"), "https://auth.example"));
}
