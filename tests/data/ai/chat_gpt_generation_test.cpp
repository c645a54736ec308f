/*
 * Follows a signed-in connection against the fake service: generating from a stream, listing
 * models, refreshing tokens, signing out and switching accounts. A test changes the service's next
 * answers, runs an operation, and then checks the result, often along with the requests the
 * service recorded. Order matters: codeAnswer is used by signIn(), which also fetches the model
 * list, so a short lifetime set before it leads to a refresh within the sign-in itself.
 */
#include "chat_gpt_connection_fixture.h"

namespace {

// The two deltas join to {"a":1}; neither is valid JSON alone, so the text can be judged only as a
// whole.
const QByteArray kStream =
    "data: {\"type\":\"response.output_text.delta\",\"delta\":\"{\\\"a\\\":\"}\n\n"
    "data: {\"type\":\"response.output_text.delta\",\"delta\":\"1}\"}\n\n"
    "data: {\"type\":\"response.completed\",\"response\":{\"status\":\"completed\"}}\n\n";

}  // namespace

TEST_F(ChatGptConnectionTest, GeneratesFromTheStreamWithTheRequestAsSent) {
    signIn();
    service.eventStream = kStream;
    EXPECT_EQ(resultOf(connection->generate("IZVORI", "Upute", "gpt-a")), "{\"a\":1}");
    ASSERT_EQ(service.requestsTo("/v1/responses"), 1);
    EXPECT_EQ(service.lastHeader("/v1/responses", "Authorization"), "Bearer access-1");
    EXPECT_EQ(service.server().bodies().last(),
              R"({"model":"gpt-a","instructions":"Upute","input":[{"role":"user","content":"IZVORI"}],"store":false,"stream":true})");
    EXPECT_EQ(connection->transport().clients().size(), 0);
}

TEST_F(ChatGptConnectionTest, GenerationNeedsAListedModel) {
    signIn();
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-b")), "Najprije provjeri dostupnost računa i odaberi model.");
    EXPECT_EQ(service.requestsTo("/v1/responses"), 0);
}

TEST_F(ChatGptConnectionTest, AStatusOtherThan200FailsWithoutReadingTheBody) {
    signIn();
    service.server().on("/v1/responses", LocalHttpServer::answer(401, "data: {}\n\n"));
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-a")),
              "Prijava je istekla ili opozvana. Ponovno poveži ChatGPT račun.");
    // 201 fails although its body is a whole valid stream: only a 200 is read.
    service.server().on("/v1/responses", LocalHttpServer::answer(201, kStream));
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-a")),
              "ChatGPT nije dovršio zahtjev. Pokušaj ponovno ili koristi ručni prijenos.");
}

TEST_F(ChatGptConnectionTest, ModelListWithoutAnArrayOrUsableModelFails) {
    signIn();
    service.models = Json{{"models", nullptr}};
    EXPECT_EQ(failureOf(connection->checkAvailability()),
              "Račun nije vratio podrzani popis modela. Koristi ručni prijenos.");
    // The array is there this time, but its one model is hidden and so does not count.
    service.models = Json{{"models", Json::array({Json{{"slug", "x"}, {"display_name", "X"}, {"visibility", "hidden"}}})}};
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Za ovaj račun nema dostupnog modela. Koristi ručni prijenos.");
    EXPECT_FALSE(connection->canGenerate());
}

TEST_F(ChatGptConnectionTest, ATokenCloseToItsExpiryIsRefreshedOnceForAllCallers) {
    service.codeAnswer["expires_in"] = 59;
    // The renewed token is just as short-lived, so the next ensureToken() has to refresh again.
    service.refreshAnswer["expires_in"] = 59;
    signIn();  // its model list already needed a refresh
    // One form for the code exchange and one for the refresh.
    EXPECT_EQ(service.formsAt("/api/accounts/oauth/token").size(), 2);
    const FormFields refresh = service.formsAt("/api/accounts/oauth/token").last();
    EXPECT_EQ(refresh, (FormFields{{"grant_type", "refresh_token"},
                                   {"client_id", "client_abc"},
                                   {"refresh_token", "refresh-1"},
                                   {"resource", service.settings().apiOrigin + "/v1"}}));
    const ChatGptAccount& account = *connection->active();
    EXPECT_EQ(account.accessToken, "access-2");
    EXPECT_EQ(account.refreshToken, "refresh-1") << "kept when the answer has none";
    EXPECT_TRUE(account.hasPlan()) << "scopes kept when the answer has none";
    EXPECT_EQ(service.lastHeader("/v1/models", "Authorization"), "Bearer access-2");

    // Two callers at once share one refresh.
    QFuture<void> first = connection->ensureToken();
    QFuture<void> second = connection->ensureToken();
    EXPECT_EQ(failureOf(first), "(no error)");
    EXPECT_EQ(failureOf(second), "(no error)");
    // Two before, one more now; a refresh for each caller would make it four.
    EXPECT_EQ(service.formsAt("/api/accounts/oauth/token").size(), 3);
}

TEST_F(ChatGptConnectionTest, ATokenWithMoreThanAMinuteLeftIsUsedAsItIs) {
    service.codeAnswer["expires_in"] = 61;
    signIn();
    EXPECT_EQ(service.formsAt("/api/accounts/oauth/token").size(), 1);
}

TEST_F(ChatGptConnectionTest, RefreshFailuresKeepTheOldTokensAndEmptyTheModels) {
    service.codeAnswer["expires_in"] = 3600;
    // With no refresh token there is nothing to renew with, so an expired token can only lead to a
    // new sign-in.
    service.codeAnswer.erase("refresh_token");
    signIn();
    {
        // start is read once, as the lambda is made, so the clock stands still one hour on, when
        // the 3600 seconds have run out.
        ClockOverride hourLater([start = UtcTime::now()] { return UtcTime::fromMicros(start.micros() + 3600LL * 1'000'000); });
        EXPECT_EQ(failureOf(connection->checkAvailability()), "Ponovno poveži ChatGPT račun.");
    }
    EXPECT_TRUE(connection->models().isEmpty());
    EXPECT_EQ(connection->active()->accessToken, "access-1");
}

TEST_F(ChatGptConnectionTest, APlanScopeLostInARefreshStopsGeneration) {
    service.codeAnswer["expires_in"] = 59;
    // 59 seconds force a refresh within signIn(), and its answer drops the plan scope after the
    // account was stored.
    service.refreshAnswer["scope"] = "openid";
    EXPECT_EQ(failureOf(connection->signIn()), "Koristenje ChatGPT plana više nije odobreno.");
    EXPECT_EQ(connection->accounts().size(), 1) << "the account stays stored";
}

TEST_F(ChatGptConnectionTest, AnAbsurdLifetimeIsBoundedToAYear) {
    // Far beyond what a 64-bit count of microseconds holds, so it has to be bounded before it
    // becomes an integer.
    service.codeAnswer["expires_in"] = 1e300;
    signIn();
    const qint64 left = connection->active()->expiresAt.micros() - UtcTime::now().micros();
    // Time passes between the sign-in and this reading, so what is left is at most 365 days; the
    // lower bound allows a day for that.
    EXPECT_GT(left, 364LL * 24 * 3600 * 1'000'000);
    EXPECT_LE(left, 365LL * 24 * 3600 * 1'000'000);
}

TEST_F(ChatGptConnectionTest, SignOutRevokesAndWipesTheTokens) {
    signIn();
    EXPECT_TRUE(resultOf(connection->signOut()));
    const QList<FormFields> revocations = service.formsAt("/oauth/revoke");
    ASSERT_EQ(revocations.size(), 1);
    EXPECT_EQ(revocations[0], (FormFields{{"token", "refresh-1"}, {"token_type_hint", "refresh_token"}, {"client_id", "client_abc"}}));
    const ChatGptAccount& account = connection->accounts()[0];
    EXPECT_FALSE(account.accessToken);
    EXPECT_FALSE(account.refreshToken);
    EXPECT_TRUE(account.scopes.isEmpty());
    EXPECT_EQ(connection->activeId(), "client_abc");
    EXPECT_FALSE(entryText().contains("refresh-1"));
    EXPECT_FALSE(entryText().contains("access-1"));
    // Nothing left to revoke: true without a request.
    EXPECT_TRUE(resultOf(connection->signOut()));
    // This lookup was made by the first sign-out; the second added none.
    EXPECT_EQ(service.requestsTo("/.well-known/openid-configuration"), 1);
}

TEST_F(ChatGptConnectionTest, SignOutTriesTheRevocationTwice) {
    signIn();
    service.revocationStatus = 503;
    // False tells that the server did not confirm, yet the tokens are wiped all the same.
    EXPECT_FALSE(resultOf(connection->signOut()));
    EXPECT_EQ(service.requestsTo("/oauth/revoke"), 2);
    EXPECT_FALSE(connection->accounts()[0].refreshToken);
}

TEST_F(ChatGptConnectionTest, SignOutSendsTheTokenOnlyToTheConfiguredServer) {
    // Another server on the same host that would take the token.
    LocalHttpServer other;
    int taken = 0;
    other.on("/oauth/revoke", [&taken](QTcpSocket* socket) {
        ++taken;
        LocalHttpServer::answer(200, {})(socket);
    });
    const QString port = QString::number(service.server().port());
    // Each address differs from the configured one in a single part: port, host name, scheme, or
    // an added user name.
    for (const QString& endpoint : {QString("http://127.0.0.1:%1/oauth/revoke").arg(other.port()),
                                    QString("http://localhost:%1/oauth/revoke").arg(port),
                                    QString("https://127.0.0.1:%1/oauth/revoke").arg(port),
                                    QString("http://user@127.0.0.1:%1/oauth/revoke").arg(port)}) {
        // Needed in every round: the last sign-out wiped the tokens, and with nothing to revoke
        // the next would return true.
        signIn();
        service.revocationEndpoint = endpoint;
        EXPECT_FALSE(resultOf(connection->signOut())) << endpoint.toStdString();
        EXPECT_FALSE(connection->accounts()[0].refreshToken);
    }
    EXPECT_EQ(service.requestsTo("/oauth/revoke"), 0);
    EXPECT_EQ(taken, 0);
}

TEST_F(ChatGptConnectionTest, SwitchingAccountsEmptiesTheModels) {
    signIn();
    service.issuedClientId = "client_def";
    ASSERT_EQ(failureOf(connection->signIn(true)), "(no error)");
    // The model list was fetched for client_def, so it goes when client_abc becomes active.
    ASSERT_EQ(failureOf(connection->selectAccount("client_abc")), "(no error)");
    EXPECT_EQ(connection->activeId(), "client_abc");
    EXPECT_TRUE(connection->models().isEmpty());
    // An unknown id is no error: it leaves no account active, which is stored as null.
    ASSERT_EQ(failureOf(connection->selectAccount("nobody")), "(no error)");
    EXPECT_FALSE(connection->activeId());
    EXPECT_EQ(entry().at("activeId"), nullptr);
}
