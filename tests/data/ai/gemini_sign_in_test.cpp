/*
 * Runs the Google sign-in from the authorize address to the stored tokens against a local fake
 * service and a fake browser. signIn binds a loopback server, hands the browser an address with a
 * state and a PKCE challenge, waits for the callback, exchanges the code, confirms the identity
 * and lists the models. The first half varies the settings, the callback and the answers; the
 * second moves the clock to see when tokens are refreshed, replaced or given up. The fixture's
 * connection, service and browser are shared state, so later steps of a test build on what earlier
 * ones left there.
 */
#include "gemini_connection_fixture.h"

#include "data/ai/gemini_callback.h"
#include "data/net/pkce.h"
#include "domain/utc_time.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <ostream>

namespace {

const QString kScope = QStringLiteral("https://www.googleapis.com/auth/generative-language.retriever");

// A raw request to the sign-in's server; its status line and body.
QByteArray askLoopback(quint16 port, const QByteArray& requestHead) {
    // The connection can be made without an event loop, since the system completes it from the
    // listen queue. The answer needs the loop, because the sign-in's server runs in this same
    // thread.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000)) return "(no connection)";
    socket.write(requestHead);
    QByteArray answer;
    // The end of the answer is recognised by the server closing the connection, so a server that
    // kept it open would give "(still open)" and not a partial answer.
    const bool closed = pumpUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    // Picks up bytes that arrived together with the close.
    answer += socket.readAll();
    return closed ? answer : "(still open)";
}

}  // namespace

TEST_F(GeminiConnectionTest, SignInChecksTheIdentityAndOffersTheModels) {
    signIn();

    const FormFields& query = service.authorizeQuery;
    // The lists are compared whole, so an added, missing or reordered parameter fails here.
    EXPECT_EQ(namesOf(query), QStringList({"client_id", "redirect_uri", "response_type", "scope", "state",
                                           "code_challenge", "code_challenge_method", "access_type", "prompt"}));
    EXPECT_EQ(fieldOf(query, "client_id"), FakeGeminiService::config().clientId);
    // The port differs from run to run, so the pattern leaves it open but fixes the numeric host
    // and the path.
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:\\d+/auth/callback$").match(*fieldOf(query, "redirect_uri")).hasMatch());
    EXPECT_EQ(fieldOf(query, "response_type"), "code");
    EXPECT_EQ(fieldOf(query, "scope"), "openid email " + kScope);
    EXPECT_EQ(fieldOf(query, "state")->size(), 43);
    EXPECT_EQ(fieldOf(query, "code_challenge_method"), "S256");
    EXPECT_EQ(fieldOf(query, "access_type"), "offline");
    EXPECT_EQ(fieldOf(query, "prompt"), "select_account");
    EXPECT_EQ(browser.lastUrl.path(), "/o/oauth2/v2/auth");
    // In the encoded address the spaces between scopes become plus signs, and the colon and
    // slashes of the scope's own address are escaped.
    EXPECT_TRUE(browser.lastUrl.toEncoded().contains("scope=openid+email+https%3A%2F%2F"));

    const QList<FormFields> exchanges = service.formsAt("/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(namesOf(exchanges[0]),
              QStringList({"client_id", "client_secret", "code", "code_verifier", "redirect_uri", "grant_type"}));
    EXPECT_EQ(fieldOf(exchanges[0], "code"), "code-1");
    EXPECT_EQ(fieldOf(exchanges[0], "grant_type"), "authorization_code");
    // The token endpoint must see the same redirect address as the authorize page, port included,
    // or the code is not honoured.
    EXPECT_EQ(fieldOf(exchanges[0], "redirect_uri"), fieldOf(query, "redirect_uri"));
    // Ties the two halves together: hashing the verifier sent with the code must give the
    // challenge the browser carried earlier.
    EXPECT_EQ(pkceChallenge(*fieldOf(exchanges[0], "code_verifier")), fieldOf(query, "code_challenge"));
    // The state travels through the browser in plain sight, so using it as the verifier as well
    // would defeat PKCE.
    EXPECT_NE(fieldOf(exchanges[0], "code_verifier"), fieldOf(query, "state"));

    // Token requests carry neither; the identity is asked with the new token, without the project;
    // the API with both.
    EXPECT_EQ(service.lastHeader("/token", "Authorization"), "");
    EXPECT_EQ(service.lastHeader("/token", "x-goog-user-project"), "");
    EXPECT_EQ(service.lastHeader("/v1/userinfo", "Authorization"), "Bearer g-access-1");
    EXPECT_EQ(service.lastHeader("/v1/userinfo", "x-goog-user-project"), "");
    EXPECT_EQ(service.lastHeader("/v1beta/models", "Authorization"), "Bearer g-access-1");
    EXPECT_EQ(service.lastHeader("/v1beta/models", "x-goog-user-project"), "veltrimo-test");

    EXPECT_EQ(connection->email(), "ana@example.com");
    EXPECT_EQ(connection->auth().subject(), "google-user-1");
    ASSERT_EQ(connection->models().size(), 2);
    EXPECT_TRUE(connection->canGenerate());
    EXPECT_EQ(notifications, 3);  // signed in, then the list emptied and filled

    // The sign-in can finish before the browser has read its page, so the answer is awaited
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return browser.callbackStatus != 0; }));
    EXPECT_EQ(browser.callbackStatus, 200);
    EXPECT_EQ(QString::fromUtf8(browser.callbackBody), "Prijava je dovršena. Vrati se u aplikaciju Veltrimo.");
    EXPECT_TRUE(browser.callbackHeaders.contains(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"))));
    EXPECT_TRUE(browser.callbackHeaders.contains(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8"))));
    // Port 0 means that the callback server is closed again.
    EXPECT_EQ(connection->auth().callbackPort(), 0);
    EXPECT_EQ(connection->transport().clients().size(), 0);
}

TEST_F(GeminiConnectionTest, SettingsThatAreNotValidStopTheSignInBeforeAnyServerIsBound) {
    struct Case {
        const char* name;
        GeminiGoogleConfig config;
    };
    const GeminiGoogleConfig good = FakeGeminiService::config();
    // Each row spoils one field of a working configuration. For example, "abcde" is refused as a
    // project of five characters, and a client id needs something in front of the domain suffix.
    const QList<Case> cases{
        {"projectOfFive", {"abcde", good.clientId, good.clientSecret}},
        {"projectWithUpperCase", {"veltrimo-Test", good.clientId, good.clientSecret}},
        {"projectEndingInDash", {"veltrimo-", good.clientId, good.clientSecret}},
        {"clientOfAnotherDomain", {good.projectId, "1234-test.apps.example.com", good.clientSecret}},
        {"clientWithSpace", {good.projectId, "12 34.apps.googleusercontent.com", good.clientSecret}},
        {"clientSuffixAlone", {good.projectId, ".apps.googleusercontent.com", good.clientSecret}},
        {"noSecret", {good.projectId, good.clientId, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's connection inside the loop; the check after the loop means the
        // fixture's own, which has the good settings.
        GeminiConnection connection(c.config, service.settings(), browser.launcher());
        EXPECT_FALSE(connection.configured());
        // The future must be finished on return, without the event loop running, which shows that
        // the settings are checked before anything asynchronous begins.
        QFuture<void> signIn = connection.signIn();
        EXPECT_TRUE(signIn.isFinished()) << "nothing was started";
        EXPECT_EQ(failureOf(signIn), "Google prijava za Gemini još nije postavljena za ovu aplikaciju.");
    }
    EXPECT_EQ(browser.opened, 0);
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(connection->configured());
}

// ---- the browser's return ----

namespace {

// One way for the browser to come back. The query is a function because the state is not known
// until the sign-in has made its authorize address.
struct CallbackCase {
    const char* name;
    std::function<QByteArray(const QString& state)> query;
    const char* host;  // the host the browser names, or null for 127.0.0.1
    bool accepted;
};
// GoogleTest finds this by the argument's type and prints the case's name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const CallbackCase& c, std::ostream* os) { *os << c.name; }

// Puts the right state first and the case's fields after it, so a case that adds another state
// produces a duplicate.
QByteArray withState(const QString& state, const FormFields& more) {
    FormFields fields{{QStringLiteral("state"), state}};
    fields.append(more);
    return formEncode(fields);
}

class GeminiCallbackCheck : public GeminiConnectionTest, public testing::WithParamInterface<CallbackCase> {};

}  // namespace

// In these cases the state is right, so the callback belongs to this sign-in and decides it, for
// good or ill. Requests with a wrong or missing state are a different matter: they are turned away
// and the sign-in goes on waiting.
TEST_P(GeminiCallbackCheck, EndsTheSignInAsTheTableSays) {
    const CallbackCase& c = GetParam();
    // Capturing the case by reference is fine, since the parameter lives as long as the test.
    browser.callbackQuery = [&c](const FormFields& authorize) { return c.query(*fieldOf(authorize, "state")); };
    if (c.host) browser.callbackHost = QString::fromLatin1(c.host);
    const QString outcome = failureOf(connection->signIn());
    ASSERT_TRUE(pumpUntil([&] { return browser.callbackStatus != 0; }));
    if (c.accepted) {
        EXPECT_EQ(outcome, "(no error)");
        EXPECT_EQ(browser.callbackStatus, 200);
        // A code at the limit must reach the token request uncut.
        EXPECT_EQ(fieldOf(service.formsAt("/token").value(0), "code")->size(), 8192);
        return;
    }
    EXPECT_EQ(outcome, "Google prijava nije odobrena.");
    EXPECT_EQ(browser.callbackStatus, 400);
    EXPECT_EQ(QString::fromUtf8(browser.callbackBody), "Prijava nije dovršena. Vrati se u aplikaciju Veltrimo.");
    EXPECT_FALSE(connection->email());
    // A refused callback ends the sign-in before its code is used, so no token request goes out.
    EXPECT_EQ(service.requestsTo("/token"), 0);
    EXPECT_EQ(connection->auth().callbackPort(), 0);
}

// The code may have 1 to 8192 characters. A repeated field is refused even if both values agree,
// an error outweighs a code beside it, and localhost is not taken for 127.0.0.1. The names become
// parts of test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, GeminiCallbackCheck,
    testing::Values(
        CallbackCase{"codeOf8192", [](const QString& s) { return withState(s, {{"code", QString(8192, 'c')}}); }, nullptr, true},
        CallbackCase{"codeOf8193", [](const QString& s) { return withState(s, {{"code", QString(8193, 'c')}}); }, nullptr, false},
        CallbackCase{"emptyCode", [](const QString& s) { return withState(s, {{"code", ""}}); }, nullptr, false},
        CallbackCase{"noCode", [](const QString& s) { return withState(s, {{"scope", "x"}}); }, nullptr, false},
        CallbackCase{"codeTwice", [](const QString& s) { return withState(s, {{"code", "a"}, {"code", "b"}}); }, nullptr, false},
        CallbackCase{"stateTwice", [](const QString& s) { return withState(s, {{"code", "a"}, {"state", s}}); }, nullptr, false},
        CallbackCase{"errorWithCode",
                     [](const QString& s) { return withState(s, {{"error", "access_denied"}, {"code", "a"}}); }, nullptr, false},
        CallbackCase{"localhostInsteadOf127", [](const QString& s) { return withState(s, {{"code", "a"}}); }, "localhost", false}),
    [](const testing::TestParamInfo<CallbackCase>& info) { return std::string(info.param.name); });

TEST(GeminiCallbackValidation, AcceptsOnlyTheRedirectAddressItself) {
    // An address without a port means port 80, so the row that leaves out 5123 must fail like the
    // one with 5124.
    const QUrl redirect("http://127.0.0.1:5123/auth/callback");
    // Null stands for a refusal. State and code may come in either order, and the code is decoded:
    // c%2B1 gives c+1. An error field refuses the callback even when it is empty, and so does an
    // extra slash after the path.
    const struct {
        const char* requested;
        const char* outcome;
    } cases[] = {
        {"http://127.0.0.1:5123/auth/callback?state=s1&code=c1", "c1"},
        {"http://127.0.0.1:5123/auth/callback?code=c%2B1&state=s1", "c+1"},
        {"https://127.0.0.1:5123/auth/callback?state=s1&code=c1", nullptr},
        {"http://127.0.0.1:5124/auth/callback?state=s1&code=c1", nullptr},
        {"http://127.0.0.1/auth/callback?state=s1&code=c1", nullptr},
        {"http://127.0.0.1:5123/auth/callback/?state=s1&code=c1", nullptr},
        {"http://127.0.0.1:5123/auth/callback?state=s2&code=c1", nullptr},
        {"http://127.0.0.1:5123/auth/callback?code=c1", nullptr},
        {"http://127.0.0.1:5123/auth/callback?state=s1&code=c1&error=", nullptr},
        {"http://127.0.0.1:5123/auth/callback?state=s1&code=%ZZ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // The function returns the code or throws. Throwing the returned code as a FormatError
        // lets errorOf report both outcomes as text, so one comparison serves all rows. Strict
        // parsing makes the address with %ZZ invalid before it is validated.
        const QString outcome =
            errorOf([&] { throw FormatError(validateGeminiGoogleCallback(QUrl::fromEncoded(c.requested, QUrl::StrictMode), redirect, "s1")); });
        EXPECT_EQ(outcome, c.outcome ? QString::fromLatin1(c.outcome) : QStringLiteral("Google prijava nije odobrena."));
    }
}

TEST_F(GeminiConnectionTest, RequestsThatAreNotTheCallbackGetAnEmptyRefusalAndTheSignInWaits) {
    // The fake browser opens the page but does not come back, so the test can play the browser's
    // return itself.
    browser.openOnly = true;
    QFuture<void> signIn = connection->signIn();
    // The port is known once the server is bound, which happens after signIn has returned its
    // future.
    ASSERT_TRUE(pumpUntil([&] { return connection->auth().callbackPort() != 0; }));
    const quint16 port = connection->auth().callbackPort();
    const QString state = *fieldOf(service.authorizeQuery, "state");
    const QByteArray good = formEncode({{"state", state}, {"code", "code-1"}});
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";

    // Wrong state, no state, wrong method and wrong path, in that order. The last two carry a good
    // query, so it is the method or the path that gets them refused.
    for (const QByteArray& head : {"GET /auth/callback?state=wrong&code=code-1 HTTP/1.1\r\n" + host,
                                   "GET /auth/callback?code=code-1 HTTP/1.1\r\n" + host,
                                   "POST /auth/callback?" + good + " HTTP/1.1\r\n" + host,
                                   "GET /other?" + good + " HTTP/1.1\r\n" + host}) {
        const QByteArray answer = askLoopback(port, head);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
        // The blank line after the headers is the last thing sent, so there is no body and no text
        // for a stranger to the sign-in.
        EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << "an empty body: " << answer.toStdString();
        EXPECT_TRUE(answer.contains("Cache-Control: no-store"));
    }
    // Gives a sign-in that was wrongly ended the chance to show it before the check.
    pumpEvents();
    EXPECT_FALSE(signIn.isFinished());

    // The same server then accepts the right request, so the four refusals neither closed it nor
    // used up the state.
    const QByteArray answer = askLoopback(port, "GET /auth/callback?" + good + " HTTP/1.1\r\n" + host);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_EQ(failureOf(signIn), "(no error)");
}

TEST_F(GeminiConnectionTest, ABrowserThatDoesNotOpenEndsTheSignIn) {
    // Here the launcher reports that no browser was opened.
    browser.openOnly = false;
    EXPECT_EQ(failureOf(connection->signIn()), "Preglednik za Google prijavu nije moguće otvoriti.");
    EXPECT_EQ(connection->auth().callbackPort(), 0);

    // A launcher's own failure passes on as it is.
    GeminiConnection failing(FakeGeminiService::config(), service.settings(), [](const QUrl&) -> QFuture<bool> {
        // The launcher returns normally and its future carries the failure.
        return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(FormatError("Launcher broke.")));
    });
    EXPECT_EQ(failureOf(failing.signIn()), "Launcher broke.");
    // This launcher throws before it returns a future. The argument of failureOf is evaluated
    // first, so signIn itself must catch the exception and return it as a failed future.
    GeminiConnection throwing(FakeGeminiService::config(), service.settings(),
                              [](const QUrl&) -> QFuture<bool> { throw FormatError("Launcher threw."); });
    EXPECT_EQ(failureOf(throwing.signIn()), "Launcher threw.");
    EXPECT_FALSE(failing.email());
}

TEST_F(GeminiConnectionTest, AnIdentityThatIsNotConfirmedLeavesTheUserSignedOut) {
    // email_verified must be the boolean true; the text "true" does not count. The subject must be
    // text that is not empty, and the email must not be null.
    const QList<Json> identities{
        Json{{"sub", "u1"}, {"email", "ana@example.com"}, {"email_verified", "true"}},
        Json{{"sub", "u1"}, {"email", "ana@example.com"}, {"email_verified", false}},
        Json{{"sub", "u1"}, {"email", "ana@example.com"}},
        Json{{"sub", ""}, {"email", "ana@example.com"}, {"email_verified", true}},
        Json{{"sub", 17}, {"email", "ana@example.com"}, {"email_verified", true}},
        Json{{"sub", "u1"}, {"email", nullptr}, {"email_verified", true}},
    };
    // Begins with a good account, so that the first failure below has one to drop.
    signIn();
    for (const Json& identity : identities) {
        SCOPED_TRACE(identity.dump());
        service.userinfo = identity;
        EXPECT_EQ(failureOf(connection->signIn()), "Google identitet nije potvrđen.");
        EXPECT_FALSE(connection->email()) << "a failed sign-in signs out";
        EXPECT_FALSE(connection->auth().subject());
        // generate refuses with its own sentence because neither account nor models are left.
        EXPECT_EQ(failureOf(connection->generate("x", "y", "models/gemini-2.5-flash")),
                  "Poveži Google račun i provjeri dostupnost modela.");
    }
}

TEST_F(GeminiConnectionTest, TheTokenResponseRules) {
    const Json good = service.codeAnswer;
    // Copies the good answer and changes one key, so each row tests one rule. A discarded value is
    // the mark for removing the key.
    const auto with = [&](const char* key, Json value) {
        Json answer = good;
        if (value.is_discarded()) answer.erase(key);
        else answer[key] = std::move(value);
        return answer;
    };
    const Json absent = Json(Json::value_t::discarded);
    const QString refused = "Google nije vratio valjano dopuštenje pristupa.";
    // expires_in must be a number above 0 and at most 86400, so 0.5 passes and 0 does not. The
    // token type is compared without regard to case, and an access token may have up to 16384
    // characters without spaces. A scope that is left out counts as granted in full, as OAuth has
    // it; one that is given must hold the Gemini scope as a whole word, so a trailing x spoils it.
    const struct {
        const char* name;
        Json answer;
        QString outcome;
    } cases[] = {
        {"expiresIn86400", with("expires_in", 86400), "(no error)"},
        {"expiresIn86401", with("expires_in", 86401), refused},
        {"expiresInZero", with("expires_in", 0), refused},
        {"expiresInFraction", with("expires_in", 0.5), "(no error)"},
        {"expiresInAsText", with("expires_in", "3600"), refused},
        {"noExpiresIn", with("expires_in", absent), refused},
        {"tokenTypeBearerInCapitals", with("token_type", "BEARER"), "(no error)"},
        {"tokenTypeMac", with("token_type", "mac"), refused},
        {"noTokenType", with("token_type", absent), refused},
        {"noAccessToken", with("access_token", absent), refused},
        {"emptyAccessToken", with("access_token", ""), refused},
        {"accessTokenWithSpace", with("access_token", "g access"), refused},
        {"accessTokenOf16384", with("access_token", std::string(16384, 'a')), "(no error)"},
        {"accessTokenOf16385", with("access_token", std::string(16385, 'a')), refused},
        {"scopeWithoutGemini", with("scope", "openid email"), "Nisu odobrena sva dopuštenja za Gemini."},
        {"scopeWithTheUrlAsAPrefix", with("scope", "openid " + kScope.toStdString() + "x"),
         "Nisu odobrena sva dopuštenja za Gemini."},
        {"noScope", with("scope", absent), "(no error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.codeAnswer = c.answer;
        EXPECT_EQ(failureOf(connection->signIn()), c.outcome);
        // Accepted and refused rows alternate on one connection, so a refused row must also clear
        // the account of the row before it.
        EXPECT_EQ(connection->email().has_value(), c.outcome == "(no error)");
    }
}

// ---- tokens ----

TEST_F(GeminiConnectionTest, AnExpiringTokenIsRefreshedAndTheRefreshTokenKeptWhenNoNewOneComes) {
    // Taken before the sign-in, so the token's real expiry is never earlier than the times below
    // assume.
    const UtcTime start = UtcTime::now();
    signIn();
    {
        // Still 61 s to go: no refresh.
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3538'000'000LL); });
        ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
        EXPECT_EQ(service.formsAt("/token").size(), 1);
    }
    {
        // Three seconds later the same token counts as expiring and is renewed before the listing,
        // although it has not run out yet.
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3541'000'000LL); });
        ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
    }
    const QList<FormFields> forms = service.formsAt("/token");
    ASSERT_EQ(forms.size(), 2);
    // A refresh sends neither code, verifier nor redirect address; those belong to the first
    // exchange.
    EXPECT_EQ(namesOf(forms[1]), QStringList({"client_id", "client_secret", "refresh_token", "grant_type"}));
    EXPECT_EQ(fieldOf(forms[1], "client_secret"), FakeGeminiService::config().clientSecret);
    EXPECT_EQ(fieldOf(forms[1], "refresh_token"), "g-refresh-1");
    EXPECT_EQ(fieldOf(forms[1], "grant_type"), "refresh_token");
    EXPECT_EQ(service.lastHeader("/v1beta/models", "Authorization"), "Bearer g-access-2");

    // The refresh answer had no refresh token: the old one serves the next refresh; a new one
    // replaces it.
    service.refreshAnswer["refresh_token"] = "g-refresh-2";
    {
        // 3559 seconds after the last refresh, and the next block comes 3600 seconds after this
        // one, so each block needs one refresh.
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 7100'000'000LL); });
        ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
    }
    {
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 10700'000'000LL); });
        ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
    }
    ASSERT_EQ(service.formsAt("/token").size(), 4);
    // Index 0 is the code exchange. The request at index 2 still sends g-refresh-1 and receives
    // g-refresh-2, which the request at index 3 then sends.
    EXPECT_EQ(fieldOf(service.formsAt("/token")[2], "refresh_token"), "g-refresh-1");
    EXPECT_EQ(fieldOf(service.formsAt("/token")[3], "refresh_token"), "g-refresh-2");
}

// Both statuses mean that the refresh token is no longer accepted, so keeping the account would
// only repeat the failure.
TEST_F(GeminiConnectionTest, ARefusedRefreshSignsOut) {
    for (const int status : {400, 401}) {
        SCOPED_TRACE(status);
        const UtcTime start = UtcTime::now();
        signIn();
        service.refreshStatus = status;
        service.refreshAnswer = Json{{"error", "invalid_grant"}, {"error_description", "Token has been expired or revoked."}};
        const int before = notifications;
        // Declared inside the loop, so the next round signs in under the real clock again.
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3600'000'000LL); });
        EXPECT_EQ(failureOf(connection->checkAvailability()), "Google prijava je istekla. Ponovno poveži račun.");
        EXPECT_FALSE(connection->email());
        EXPECT_TRUE(connection->models().isEmpty());
        EXPECT_FALSE(connection->canGenerate());
        EXPECT_EQ(notifications, before + 2) << "the list emptied, then the sign-out";
        // The two calls below must fail on the missing account alone, without reaching the
        // service.
        const int requests = service.requestCount();
        EXPECT_EQ(failureOf(connection->generate("x", "y", "models/gemini-2.5-flash")),
                  "Poveži Google račun i provjeri dostupnost modela.");
        EXPECT_EQ(failureOf(connection->checkAvailability()), "Najprije se prijavi Google računom.");
        EXPECT_EQ(service.requestCount(), requests) << "the old tokens are gone";
    }
}

TEST_F(GeminiConnectionTest, ARefreshThatFailsOtherwiseKeepsTheSignIn) {
    const UtcTime start = UtcTime::now();
    signIn();
    // A 503 says nothing about the refresh token, so the account is kept and the user can try
    // again.
    service.refreshStatus = 503;
    ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3600'000'000LL); });
    EXPECT_EQ(failureOf(connection->checkAvailability()),
              "Gemini trenutačno nije dostupan. Pokušaj ponovno ili koristi ručni prijenos.");
    EXPECT_EQ(connection->email(), "ana@example.com");
    service.refreshStatus = 200;
    // The clock is still ahead, so this check needs a refresh as well. That it succeeds shows that
    // the refresh token survived the failure.
    EXPECT_EQ(failureOf(connection->checkAvailability()), "(no error)");
}

TEST_F(GeminiConnectionTest, AnExpiredTokenWithoutARefreshTokenSignsOut) {
    // Google may leave the refresh token out. The sign-in then works until the access token runs
    // out.
    service.codeAnswer.erase("refresh_token");
    const UtcTime start = UtcTime::now();
    signIn();
    ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3600'000'000LL); });
    const int requests = service.requestCount();
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Google prijava je istekla. Ponovno poveži račun.");
    // With nothing to refresh with, the expiry is settled locally and no request is sent.
    EXPECT_EQ(service.requestCount(), requests);
    EXPECT_FALSE(connection->email());
}

namespace {

// Qt's message handler is a plain function that cannot capture anything, so the list is reached
// through this pointer. Null means that messages are dropped.
QStringList* loggedMessages = nullptr;
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (loggedMessages) loggedMessages->append(message);
}

}  // namespace

// Log lines and error sentences go into one list while the token is issued, refreshed, used in a
// failing generation and finally refused.
TEST_F(GeminiConnectionTest, TokensAndTheSecretReachNoLogAndNoMessage) {
    QStringList messages;
    loggedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const UtcTime start = UtcTime::now();
    signIn();
    {
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 3600'000'000LL); });
        messages << failureOf(connection->checkAvailability());
    }
    service.generationStatus = 400;
    messages << failureOf(connection->generate("x", "y", "models/gemini-2.5-flash"));
    service.refreshStatus = 400;
    {
        // 5400 seconds after the refresh above, so the second access token has run out and the
        // refused refresh is reached.
        ClockOverride later([start] { return UtcTime::fromMicros(start.micros() + 9000'000'000LL); });
        messages << failureOf(connection->checkAvailability());
    }
    // Restored before the checks. No ASSERT stands between installing and restoring, since an
    // early return would leave the handler pointing at a list that is gone.
    qInstallMessageHandler(previous);
    loggedMessages = nullptr;
    // One exchange and two refreshes. Without this count the checks below could pass because a
    // step never ran.
    ASSERT_EQ(service.formsAt("/token").size(), 3);
    for (const QString& message : messages) {
        // The first two are prefixes, so they match the first token as well as its successors.
        for (const QString& secret : {QStringLiteral("g-access"), QStringLiteral("g-refresh"), QStringLiteral("code-1"),
                                      FakeGeminiService::config().clientSecret})
            EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    }
}

TEST_F(GeminiConnectionTest, SignOutSendsNothingAndForgetsTheAccount) {
    signIn();
    const int requests = service.requestCount();
    const int before = notifications;
    EXPECT_EQ(failureOf(connection->signOut()), "(no error)");
    EXPECT_EQ(service.requestCount(), requests);
    EXPECT_FALSE(connection->email());
    EXPECT_TRUE(connection->models().isEmpty());
    // A sign-out gives one notification, whereas a refused refresh gives two, because there the
    // started check has already emptied the list.
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Najprije se prijavi Google računom.");
    // Signing in again works.
    signIn();
    EXPECT_EQ(connection->email(), "ana@example.com");
}
