/*
 * Plays Google's sign-in and the Gemini API on one local server, together with a browser that
 * returns from the authorize address. The launcher saves the authorize query in the service and
 * calls the redirect address; the token path then checks the client secret and the verifier
 * against that query. After that the client can read the user's details, page through the models
 * and ask for content. Most answers are built from fields at request time, but model pages are
 * fixed when setModelPages is called.
 */
#include "support/fake_gemini_service.h"

#include "data/net/pkce.h"
#include "domain/json_read.h"
#include "support/fake_chat_gpt_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The token answers, the settings and the browser's callback share this scope, so what the client
// asks for and what it is granted agree by default.
const char kScope[] = "https://www.googleapis.com/auth/generative-language.retriever";

}  // namespace

FakeGeminiService::FakeGeminiService() {
    codeAnswer = Json{{"access_token", "g-access-1"}, {"expires_in", 3599}, {"token_type", "Bearer"},
                      {"refresh_token", "g-refresh-1"}, {"scope", std::string("openid email ") + kScope}};
    refreshAnswer = Json{{"access_token", "g-access-2"}, {"expires_in", 3599}, {"token_type", "Bearer"},
                         {"scope", kScope}};
    userinfo = Json{{"sub", "google-user-1"}, {"email", "ana@example.com"}, {"email_verified", true}};
    // By default the model answers with the text "[]", an empty JSON array, and a normal stop.
    generation = Json{{"candidates", Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", "[]"}}})},
                                                                         {"role", "model"}}},
                                                       {"finishReason", "STOP"}}})}};

    server_.on(QStringLiteral("/token"), [this](QTcpSocket* socket) {
        const FormFields form = parseFormFields(server_.bodies().last()).value_or(FormFields());
        const QString grant = fieldOf(form, QStringLiteral("grant_type")).value_or(QString());
        // Checked before the grant type, so a wrong or absent secret gives 401 for a code exchange
        // and a refresh alike.
        if (fieldOf(form, QStringLiteral("client_secret")) != config().clientSecret)
            return LocalHttpServer::answer(401, R"({"error":"invalid_client"})")(socket);
        if (grant == QLatin1String("authorization_code")) {
            // The verifier must match the challenge the browser carried.
            const QString challenge = fieldOf(authorizeQuery, QStringLiteral("code_challenge")).value_or(QString());
            if (pkceChallenge(fieldOf(form, QStringLiteral("code_verifier")).value_or(QString())) != challenge)
                return LocalHttpServer::answer(400, R"({"error":"invalid_grant"})")(socket);
            // Sent exactly as set, with no ID token added; the user's id and email come from the
            // userinfo path.
            return LocalHttpServer::answer(200, compactJson(codeAnswer))(socket);
        }
        // The status can be changed apart from the body, so a test that wants a refused refresh
        // sets refreshStatus and, if it matters, an error body in refreshAnswer.
        if (grant == QLatin1String("refresh_token"))
            return LocalHttpServer::answer(refreshStatus, compactJson(refreshAnswer))(socket);
        LocalHttpServer::answer(400, R"({"error":"unsupported_grant_type"})")(socket);
    });
    server_.on(QStringLiteral("/v1/userinfo"),
               [this](QTcpSocket* socket) { LocalHttpServer::answer(200, compactJson(userinfo))(socket); });
    setModelPages({Json{{"models", Json::array({model("models/gemini-2.5-flash", "Gemini 2.5 Flash"),
                                                model("models/gemini-flash-lite-latest", "Gemini Flash-Lite")})}}});
    // These two paths match the two models listed above. A test that lists another model and
    // generates with it has to register that model's path on the server itself.
    for (const char* name : {"/v1beta/models/gemini-2.5-flash:generateContent",
                             "/v1beta/models/gemini-flash-lite-latest:generateContent"})
        server_.on(QString::fromLatin1(name), [this](QTcpSocket* socket) {
            LocalHttpServer::answer(generationStatus, compactJson(generation))(socket);
        });
}

// The four origins are the same local server, so the handlers are told apart by path alone.
GeminiSettings FakeGeminiService::settings() const {
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server_.port());
    return {origin, origin, origin, origin, QString::fromLatin1(kScope)};
}

// The token path compares the client's secret with this one, and makeGeminiConnection passes the
// same config to the connection, so the two agree without any setup.
GeminiGoogleConfig FakeGeminiService::config() {
    return {QStringLiteral("veltrimo-test"), QStringLiteral("1234-test.apps.googleusercontent.com"),
            QStringLiteral("GOCSPX-test-secret-0123456789abcdef")};
}

Json FakeGeminiService::model(const QString& name, const QString& displayName) {
    return Json{{"name", name.toStdString()}, {"displayName", displayName.toStdString()},
                {"supportedGenerationMethods", Json::array({"generateContent", "countTokens"})}};
}

// Serves each page at the address the page before it leads to. With two pages, the first holding
// nextPageToken "t2", the first answers the plain pageSize=1000 target and the second the same
// target with "&pageToken=t2".
void FakeGeminiService::setModelPages(const QList<Json>& pages) {
    QString target = QStringLiteral("/v1beta/models?pageSize=1000");
    for (const Json& page : pages) {
        // The page is turned into bytes here, so changing the Json afterwards has no effect on the
        // answer.
        server_.on(target, LocalHttpServer::answer(200, compactJson(page)));
        const auto next = page.find("nextPageToken");
        // A page without a string token ends the chain, and pages after it in the list are not
        // served because no address leads to them.
        if (next == page.end() || !next->is_string()) break;
        // The token goes into the target as it is, so a test should use one that needs no percent
        // encoding.
        target = QStringLiteral("/v1beta/models?pageSize=1000&pageToken=") + jsonString(*next);
    }
}

QList<FormFields> FakeGeminiService::formsAt(const QString& path) const {
    QList<FormFields> out;
    // An unreadable body is kept as an empty form, so the list still has one entry per recorded
    // body.
    for (const QByteArray& body : server_.bodiesAt(path)) out.append(parseFormFields(body).value_or(FormFields()));
    return out;
}

int FakeGeminiService::requestsTo(const QString& path) const { return server_.requestsTo(path); }

QStringList FakeGeminiService::targets() const { return server_.targets(); }

QByteArray FakeGeminiService::lastHeader(const QString& path, const QByteArray& name) const {
    return server_.lastHeader(path, name);
}

QByteArray FakeGeminiService::lastBody(const QString& path) const {
    const QList<QByteArray> bodies = server_.bodiesAt(path);
    // The check is needed because last() must not be called on an empty list. An empty result can
    // mean no request or a request with an empty body.
    return bodies.isEmpty() ? QByteArray() : bodies.last();
}

// Holds a pointer to this browser and so must not be used after it is gone.
std::function<QFuture<bool>(const QUrl&)> FakeGoogleBrowser::launcher() {
    return [this](const QUrl& url) {
        ++opened;
        lastUrl = url;
        // Kept even when openOnly ends the call, so a test can inspect the authorize query of a
        // browser that did not open.
        service_.authorizeQuery = parseFormFields(url.query(QUrl::FullyEncoded).toLatin1()).value_or(FormFields());
        if (openOnly) return QtFuture::makeReadyFuture(*openOnly);
        const FormFields& query = service_.authorizeQuery;
        // A test's callbackQuery replaces the whole query, so it must carry over the state itself
        // if the callback is meant to match the sign-in.
        const QByteArray back =
            callbackQuery ? callbackQuery(query)
                          : formEncode({{QStringLiteral("state"), fieldOf(query, QStringLiteral("state")).value_or(QString())},
                                        {QStringLiteral("code"), QStringLiteral("code-1")},
                                        {QStringLiteral("scope"), QString::fromLatin1(kScope)}});
        QUrl redirect(fieldOf(query, QStringLiteral("redirect_uri")).value_or(QString()));
        QNetworkRequest request(QUrl::fromEncoded(redirect.toEncoded() + '?' + back));
        // The connection still goes to 127.0.0.1; only the address the request names changes.
        if (callbackHost) request.setRawHeader("Host", callbackHost->toLatin1() + ':' + QByteArray::number(redirect.port()));
        QNetworkReply* reply = network_.get(request);
        // The callback's outcome is copied out once the reply has finished; until then the fields
        // keep their earlier values.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            callbackStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            callbackBody = reply->readAll();
            callbackHeaders = reply->rawHeaderPairs();
            reply->deleteLater();
        });
        // Ready at once, while the callback request is still under way and needs the event loop to
        // go on.
        return QtFuture::makeReadyFuture(true);
    };
}

// Joins the parts into a connection for a test. The browser must have been made with the same
// service, since the token path checks the verifier against the query that the browser stored. It
// must also outlive the connection, which holds its launcher.
std::unique_ptr<GeminiConnection> makeGeminiConnection(FakeGeminiService& service, FakeGoogleBrowser& browser,
                                                       GeminiLimits limits) {
    return std::make_unique<GeminiConnection>(FakeGeminiService::config(), service.settings(), browser.launcher(),
                                              std::move(limits));
}
