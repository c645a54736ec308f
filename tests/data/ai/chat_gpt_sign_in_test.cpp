/*
 * Runs whole ChatGPT sign-ins against the fixture's fake service and browser and checks what is
 * sent, what is stored and what a failure leaves behind. A sign-in opens the authorize address,
 * takes the browser's callback on a loopback port, exchanges the code at
 * /api/accounts/oauth/token, stores the account and then reads the model list. Some tests let that
 * path run to its end and inspect the recorded requests. Others set browser.openOnly to true, wait
 * for callbackPort() to become non-zero and send the callbacks themselves. Signing in without an
 * argument renews the active account, while signIn(true) asks for a new one.
 */
#include "chat_gpt_connection_fixture.h"

#include "data/net/pkce.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace {

// Keeps the order and any repeated name, so a comparison with a fixed list also notices a moved,
// doubled or extra parameter.
QStringList namesOf(const FormFields& fields) {
    QStringList names;
    for (const auto& field : fields) names << field.first;
    return names;
}

}  // namespace

TEST_F(ChatGptConnectionTest, SignInStoresTheVerifiedAccountAndOffersItsModels) {
    int notifications = 0;
    // Connected before the sign-in, so that the count at the end covers each notification of it.
    QObject::connect(connection.get(), &ChatGptConnection::changed, [&] { ++notifications; });
    signIn();

    const FormFields& query = service.authorizeQuery;
    EXPECT_EQ(namesOf(query), QStringList({"client_id", "agent_name_hint", "ext_agent_host_id", "response_type",
                                           "redirect_uri", "scope", "resource", "state", "nonce",
                                           "code_challenge_method", "code_challenge"}));
    // No client is registered yet, so the request goes out under this general name. The token
    // exchange further down already uses client_abc, the client issued during this sign-in.
    EXPECT_EQ(fieldOf(query, "client_id"), "dynamic_agent_client");
    EXPECT_EQ(fieldOf(query, "agent_name_hint"), "Veltrimo");
    // The 36 characters are the 32 hex digits and 4 hyphens of a UUID. Upper-case digits would not
    // match.
    EXPECT_TRUE(QRegularExpression("^urn:uuid:[0-9a-f-]{36}$").match(*fieldOf(query, "ext_agent_host_id")).hasMatch());
    // The port differs from run to run, so only its form is checked. The anchors rule out anything
    // before or after the address.
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:\\d+/auth/callback$").match(*fieldOf(query, "redirect_uri")).hasMatch());
    EXPECT_EQ(fieldOf(query, "scope"), "openid profile email offline_access resource.invoke chatgpt.tokens.use.direct");
    EXPECT_EQ(fieldOf(query, "resource"), service.settings().apiOrigin + "/v1");
    EXPECT_EQ(fieldOf(query, "code_challenge_method"), "S256");
    // The scope's spaces travel as "+", never as "%20" or raw.
    EXPECT_TRUE(browser.lastUrl.toEncoded().contains("scope=openid+profile+email"));

    const QList<FormFields> exchanges = service.formsAt("/api/accounts/oauth/token");
    // An assertion that stops the test, because exchanges[0] is read right after it.
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(namesOf(exchanges[0]),
              QStringList({"grant_type", "client_id", "code", "code_verifier", "redirect_uri", "resource"}));
    EXPECT_EQ(fieldOf(exchanges[0], "client_id"), "client_abc");
    // Hashing the verifier from the exchange must give the challenge sent with the authorize
    // request. That ties the two requests to one and the same sign-in.
    EXPECT_EQ(pkceChallenge(*fieldOf(exchanges[0], "code_verifier")), fieldOf(query, "code_challenge"));

    ASSERT_EQ(connection->accounts().size(), 1);
    const ChatGptAccount& account = connection->accounts()[0];
    EXPECT_EQ(account.clientId, "client_abc");
    EXPECT_EQ(account.subject, "user-1");
    EXPECT_EQ(account.label, "ana@example.com");
    EXPECT_EQ(account.accessToken, "access-1");
    EXPECT_EQ(connection->activeId(), "client_abc");
    ASSERT_EQ(connection->models().size(), 1);
    EXPECT_EQ(connection->models()[0].slug, "gpt-a");
    EXPECT_TRUE(connection->canGenerate());
    EXPECT_EQ(notifications, 3);  // stored, then the model list emptied and filled
    EXPECT_EQ(service.lastHeader("/v1/models", "Authorization"), "Bearer access-1");

    // The browser's page, and nothing left open.
    EXPECT_EQ(browser.callbackStatus, 200);
    EXPECT_TRUE(QString::fromUtf8(browser.callbackBody).contains("Odgovor prijave je zaprimljen."));
    // Port 0 means that no callback server is listening.
    EXPECT_EQ(connection->callbackPort(), 0);
    EXPECT_EQ(connection->transport().clients().size(), 0);

    const Json stored = entry();
    // Looks at the dumped text because the order of the keys matters here: hostId has to be
    // written first, ahead of activeId and accounts.
    EXPECT_TRUE(QString::fromStdString(stored.dump()).startsWith(R"({"hostId":"urn:uuid:)"));
    EXPECT_EQ(stored.at("activeId"), "client_abc");
    const Json& kept = stored.at("accounts").at(0);
    std::vector<std::string> keys;
    for (const auto& item : kept.items()) keys.push_back(item.key());
    // The list is not alphabetical, so it pins the order in which the fields are written as well
    // as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"clientId", "subject", "label", "accessToken", "refreshToken", "expiresAt",
                                              "scopes"}));
    EXPECT_TRUE(QString::fromStdString(kept.at("expiresAt")).endsWith('Z')) << "held in UTC";
}

// A renewal must stay with the client and the user of the stored account. The second sign-in sends
// client_abc in place of the general name, drops the name hint and still leaves one account. When
// another user answers under that client, the sign-in fails and the stored user stays.
TEST_F(ChatGptConnectionTest, RenewingKeepsTheClientAndTheUser) {
    signIn();
    signIn();
    // A reference to the service's latest query, so here it shows the second sign-in. It is read
    // before the third one starts below.
    const FormFields& query = service.authorizeQuery;
    EXPECT_EQ(fieldOf(query, "client_id"), "client_abc");
    EXPECT_FALSE(fieldOf(query, "agent_name_hint"));
    EXPECT_EQ(connection->accounts().size(), 1);

    // The client stays client_abc and only the user behind it changes, so the refusal comes from
    // the user check.
    service.subject = "user-2";
    EXPECT_EQ(failureOf(connection->signIn()),
              "Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu.");
    EXPECT_EQ(connection->accounts()[0].subject, "user-1");
}

// Without an email the label takes the account's position: 1 for the first account and 3 for the
// third. A client that is already known does not add a fourth account.
TEST_F(ChatGptConnectionTest, ANewAccountIsAppendedAndLabelledWhenItHasNoEmail) {
    service.extraClaims = Json::object();
    signIn();
    EXPECT_EQ(connection->accounts()[0].label, "ChatGPT račun 1");
    // A client id not seen before is what makes the next sign-in a separate account.
    service.issuedClientId = "client_def";
    ASSERT_EQ(failureOf(connection->signIn(true)), "(no error)");
    service.issuedClientId = "client_ghi";
    ASSERT_EQ(failureOf(connection->signIn(true)), "(no error)");
    ASSERT_EQ(connection->accounts().size(), 3);
    EXPECT_EQ(connection->accounts()[2].label, "ChatGPT račun 3");
    // The same client again replaces its account at the end.
    service.issuedClientId = "client_abc";
    ASSERT_EQ(failureOf(connection->signIn(true)), "(no error)");
    QStringList order;
    for (const auto& account : connection->accounts()) order << account.clientId;
    // The list was abc, def, ghi. Signing in again as client_abc takes out the first entry and
    // puts the new one at the end, which gives def, ghi, abc.
    EXPECT_EQ(order, QStringList({"client_def", "client_ghi", "client_abc"}));
}

// Each row breaks one thing in a renewal of client_abc and expects one message. Whatever goes
// wrong, the stored entry must stay the same to the letter and the callback port must be closed.
TEST_F(ChatGptConnectionTest, SignInFailuresLeaveTheAccountsAsTheyWere) {
    signIn();
    const QString before = entryText();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString failure;
    };
    // The token rows change a single field of an otherwise good answer, so the message can only
    // come from that field. The long token has 16'385 characters, one more than 16 * 1024. The
    // last three rows replace the whole token handler instead.
    const Case cases[] = {
        {"browserDidNotOpen", [&] { browser.openOnly = false; }, "Preglednik nije moguće otvoriti."},
        {"errorInCallback",
         [&] {
             browser.callbackQuery = [](const FormFields& q) {
                 // Sends back the right state, so that the error is what ends the sign-in and not
                 // a state mismatch.
                 return formEncode({{"state", *fieldOf(q, "state")}, {"error", "access_denied"}});
             };
         },
         "Prijava nije odobrena. Ručni prijenos ostaje dostupan."},
        {"codeTwice",
         [&] {
             browser.callbackQuery = [](const FormFields& q) {
                 // The state is right here too, which leaves the repeated code as the only fault.
                 return formEncode({{"code", "a"}, {"code", "b"}, {"state", *fieldOf(q, "state")}});
             };
         },
         "Neispravan odgovor prijave. Ponovno pokreni povezivanje."},
        {"otherClientOnRenewal",
         [&] { service.issuedClientId = "client_zzz"; },
         "Registracija računa nije dovršena ili se račun ne podudara."},
        {"tokenTypeMac", [&] { service.codeAnswer["token_type"] = "mac"; }, "Poslužitelj nije vratio valjanu prijavu."},
        {"expiresInZero", [&] { service.codeAnswer["expires_in"] = 0; }, "Poslužitelj nije vratio valjanu prijavu."},
        {"tokenWithControlCharacters",
         [&] { service.codeAnswer["access_token"] = "abc\r\nX-Injected: 1"; },
         "Poslužitelj nije vratio valjanu prijavu."},
        {"tokenTooLong",
         [&] { service.codeAnswer["access_token"] = std::string(16'385, 'a'); },
         "Poslužitelj nije vratio valjanu prijavu."},
        {"noIdToken",
         [&] { service.codeAnswer["id_token"] = 5; },
         "Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu."},
        {"invalidGrant",
         [&] {
             service.server().on("/api/accounts/oauth/token", LocalHttpServer::answer(400, R"({"error":"invalid_grant"})"));
         },
         "Prijava je istekla ili opozvana. Ponovno poveži ChatGPT račun."},
        {"serverErrorNotJson",
         [&] { service.server().on("/api/accounts/oauth/token", LocalHttpServer::answer(500, "<html>")); },
         "ChatGPT nije dovršio zahtjev. Pokušaj ponovno ili koristi ručni prijenos."},
        {"okButNotJson",
         [&] { service.server().on("/api/accounts/oauth/token", LocalHttpServer::answer(200, "<html>")); },
         "Poslužitelj je vratio neispravan odgovor."},
    };
    // A copy taken before the loop, because the rows edit service.codeAnswer in place.
    const Json defaultAnswer = service.codeAnswer;
    for (const Case& c : cases) {
        service.codeAnswer = defaultAnswer;
        service.issuedClientId = "client_abc";
        // The setting has three states. Empty lets the browser complete the callback, true opens
        // the page without calling back, and false reports that the browser did not open.
        browser.openOnly.reset();
        browser.callbackQuery = nullptr;
        // Set again in each round, since some rows replace this handler and the next row would
        // otherwise inherit theirs. It reads codeAnswer when the request arrives, so it sees what
        // arrange() changed.
        service.server().on("/api/accounts/oauth/token", [&](QTcpSocket* s) {
            const Json answer = [&] {
                Json a = service.codeAnswer;
                // The ID token has to carry the nonce of the sign-in in progress, so it can only
                // be made now. The noIdToken row has already put 5 there, and that value is kept.
                if (!a.contains("id_token"))
                    a["id_token"] = service.idToken(*fieldOf(service.authorizeQuery, "nonce")).toStdString();
                return a;
            }();
            LocalHttpServer::answer(200, compactJson(answer))(s);
        });
        // Must follow the resets above, which would undo the row's change.
        c.arrange();
        EXPECT_EQ(failureOf(connection->signIn()), c.failure) << c.name;
        EXPECT_EQ(entryText(), before) << c.name;
        EXPECT_EQ(connection->callbackPort(), 0) << c.name;
    }
}

TEST_F(ChatGptConnectionTest, TheLoopbackServerTurnsAwayEverythingButItsCallback) {
    browser.openOnly = true;
    // This local hides the fixture's signIn() helper, so in this test the name means the future.
    QFuture<void> signIn = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->callbackPort() != 0; }));
    const QString state = *fieldOf(service.authorizeQuery, "state");
    const QString base = QString("http://127.0.0.1:%1").arg(connection->callbackPort());
    QNetworkAccessManager network;
    // Takes the verb as an argument so that methods other than GET can be tried. The reply
    // finishes only while the event loop runs, hence the pumping instead of a blocking wait.
    auto call = [&](const QByteArray& verb, const QString& address) {
        QNetworkReply* reply = network.sendCustomRequest(QNetworkRequest(QUrl(address)), verb);
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
        // The order of the five values must match the tuple in refused below. The body is read out
        // before the reply is given up for deletion.
        const auto result = std::make_tuple(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                            reply->readAll(), reply->rawHeader("Cache-Control"),
                                            reply->rawHeader("Content-Security-Policy"), reply->rawHeader("Referrer-Policy"));
        reply->deleteLater();
        return result;
    };
    // One expected answer serves all three refusals, so the caller cannot tell from it which check
    // failed.
    const auto refused = std::make_tuple(400, QByteArray("Invalid callback."), QByteArray("no-store"),
                                         QByteArray("default-src 'none'"), QByteArray("no-referrer"));
    // First a wrong state on the right path, then the right state on a wrong path, then the right
    // state and path with POST.
    EXPECT_EQ(call("GET", base + "/auth/callback?state=wrong&code=a"), refused);
    EXPECT_EQ(call("GET", base + "/other?state=" + state), refused);
    EXPECT_EQ(call("POST", base + "/auth/callback?state=" + state), refused);
    EXPECT_FALSE(signIn.isFinished()) << "still waiting";

    // The refused calls must not have used up the sign-in: this one still completes it.
    const auto accepted = call("GET", base + "/auth/callback?code=c&client_id=client_abc&state=" + state);
    EXPECT_EQ(std::get<0>(accepted), 200);
    EXPECT_TRUE(std::get<1>(accepted).contains("<title>Veltrimo</title>"));
    ASSERT_TRUE(pumpUntilFinished(signIn, 20000));
    EXPECT_EQ(failureOf(signIn), "(no error)");
}

TEST_F(ChatGptConnectionTest, ASecondCallbackGetsAnEmptyAnswer) {
    browser.openOnly = true;
    QFuture<void> signIn = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->callbackPort() != 0; }));
    // Stop the exchange so that the server stays while the second call comes.
    int reached = 0;
    // Counts the token request and leaves it without an answer, which keeps the sign-in at that
    // step.
    service.server().on("/api/accounts/oauth/token", hang(&reached));
    const QString address = QString("http://127.0.0.1:%1/auth/callback?code=c&client_id=client_abc&state=%2")
                                .arg(connection->callbackPort())
                                .arg(*fieldOf(service.authorizeQuery, "state"));
    QNetworkAccessManager network;
    QNetworkReply* first = network.get(QNetworkRequest(QUrl(address)));
    // The browser gets its page although the token exchange is still hanging, so the page does not
    // wait for the outcome.
    ASSERT_TRUE(pumpUntil([&] { return first->isFinished(); }));
    QNetworkReply* second = network.get(QNetworkRequest(QUrl(address)));
    ASSERT_TRUE(pumpUntil([&] { return second->isFinished(); }));
    EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(second->readAll(), "");
    // Two callbacks have come in by now, but the expected number of exchanges is one.
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    connection->cancel();
    EXPECT_EQ(failureOf(signIn), "Radnja je prekinuta.");
}
