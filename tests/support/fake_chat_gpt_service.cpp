/*
 * Plays both sides of a ChatGPT sign-in over local HTTP. The launcher stands for the browser: it
 * stores the authorize query in the service, then requests the redirect address with a code. The
 * client then trades that code at the token path, where the service checks it against the stored
 * query and takes the nonce for the ID token from it. So the authorize step has to come before the
 * code exchange. The handlers read the service's public fields when a request arrives, so a test
 * can change them after construction.
 */
#include "support/fake_chat_gpt_service.h"

#include "data/net/pkce.h"
#include "domain/json_read.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>

// The first field wins when a name is repeated. An absent field gives nullopt, which a caller can
// tell from a field with an empty value.
std::optional<QString> fieldOf(const FormFields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::nullopt;
}

FakeChatGptService::FakeChatGptService() {
    server_.on(QStringLiteral("/api/accounts/oauth/token"), [this](QTcpSocket* socket) {
        // The newest recorded body is taken as the one being answered. A body that cannot be
        // parsed counts as a form without fields and ends in the 400 at the bottom.
        const FormFields form = parseFormFields(server_.bodies().last()).value_or(FormFields());
        const QString grant = fieldOf(form, QStringLiteral("grant_type")).value_or(QString());
        if (grant == QLatin1String("authorization_code")) {
            // The verifier must match the challenge the browser carried.
            const QString challenge = fieldOf(authorizeQuery, QStringLiteral("code_challenge")).value_or(QString());
            if (pkceChallenge(fieldOf(form, QStringLiteral("code_verifier")).value_or(QString())) != challenge)
                return LocalHttpServer::answer(400, R"({"error":"invalid_grant"})")(socket);
            // Works on a copy, so the added id_token does not stay in codeAnswer and the next
            // exchange gets a token with its own nonce. A test that sets id_token itself has it
            // sent unchanged.
            Json answer = codeAnswer;
            if (!answer.contains("id_token"))
                answer["id_token"] =
                    idToken(fieldOf(authorizeQuery, QStringLiteral("nonce")).value_or(QString())).toStdString();
            return LocalHttpServer::answer(200, compactJson(answer))(socket);
        }
        // A refresh answer goes out as the test set it; no ID token is added here.
        if (grant == QLatin1String("refresh_token")) return LocalHttpServer::answer(200, compactJson(refreshAnswer))(socket);
        LocalHttpServer::answer(400, R"({"error":"unsupported_grant_type"})")(socket);
    });
    server_.on(QStringLiteral("/.well-known/jwks.json"), [this](QTcpSocket* socket) {
        LocalHttpServer::answer(200, compactJson(Json{{"keys", Json::array({key_.jwk()})}}))(socket);
    });
    server_.on(QStringLiteral("/.well-known/openid-configuration"), [this](QTcpSocket* socket) {
        // Worked out per request, so a test can point revocation elsewhere at any time before the
        // client asks.
        const QString endpoint = revocationEndpoint.isEmpty() ? server_.url(QStringLiteral("/oauth/revoke")).toString()
                                                              : revocationEndpoint;
        LocalHttpServer::answer(200, compactJson(Json{{"revocation_endpoint", endpoint.toStdString()}}))(socket);
    });
    server_.on(QStringLiteral("/oauth/revoke"),
               [this](QTcpSocket* socket) { LocalHttpServer::answer(revocationStatus, {})(socket); });
    server_.on(QStringLiteral("/v1/models"),
               [this](QTcpSocket* socket) { LocalHttpServer::answer(200, compactJson(models))(socket); });
    server_.on(QStringLiteral("/v1/responses"), [this](QTcpSocket* socket) {
        LocalHttpServer::answer(200, eventStream, {{"Content-Type", "text/event-stream"}})(socket);
    });
}

// Both origins are this one server. idToken uses the same authOrigin as issuer, so the token's
// issuer agrees with the settings a client is given.
ChatGptSettings FakeChatGptService::settings() const {
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server_.port());
    return {origin, origin, QStringLiteral("dynamic_agent_client")};
}

QString FakeChatGptService::idToken(const QString& nonce) const {
    // The extra claims go in first, so the five set below win over extras with the same name. To
    // send a wrong issuer or nonce, a test has to sign its own token and put it in codeAnswer.
    Json claims = extraClaims;
    claims["aud"] = issuedClientId.toStdString();
    claims["iss"] = settings().authOrigin.toStdString();
    claims["nonce"] = nonce.toStdString();
    claims["sub"] = subject.toStdString();
    // The token is valid for ten minutes from now.
    claims["exp"] = QDateTime::currentSecsSinceEpoch() + 600;
    // Signed with the same key whose jwk() the key set path serves, which lets a client verify it.
    return key_.sign(claims, Json{{"alg", "RS256"}, {"kid", "k1"}});
}

QList<FormFields> FakeChatGptService::formsAt(const QString& path) const {
    QList<FormFields> out;
    // A body that cannot be parsed still adds an empty form, so positions in the list match the
    // requests.
    for (const QByteArray& body : server_.bodiesAt(path)) out.append(parseFormFields(body).value_or(FormFields()));
    return out;
}

int FakeChatGptService::requestsTo(const QString& path) const { return server_.requestsTo(path); }

QByteArray FakeChatGptService::lastHeader(const QString& path, const QByteArray& name) const {
    return server_.lastHeader(path, name);
}

// The returned function keeps a pointer to this browser, so the browser must outlive whoever holds
// the launcher.
std::function<QFuture<bool>(const QUrl&)> FakeBrowser::launcher() {
    return [this](const QUrl& url) {
        ++opened;
        lastUrl = url;
        // Stored before the early return and before the callback goes out, because the token
        // handler needs the challenge and nonce from it.
        service_.authorizeQuery = parseFormFields(url.query(QUrl::FullyEncoded).toLatin1()).value_or(FormFields());
        if (openOnly) return QtFuture::makeReadyFuture(*openOnly);
        const FormFields& query = service_.authorizeQuery;
        QByteArray back;
        if (callbackQuery) {
            back = callbackQuery(query);
        } else {
            back = formEncode({{QStringLiteral("code"), QStringLiteral("code-1")},
                               {QStringLiteral("state"), fieldOf(query, QStringLiteral("state")).value_or(QString())},
                               {QStringLiteral("client_id"), service_.issuedClientId}});
        }
        // The callback query is already encoded, so the address is joined as bytes and read with
        // fromEncoded to avoid encoding it twice. The redirect address must have no query of its
        // own, since "?" is always added.
        const QUrl redirect(fieldOf(query, QStringLiteral("redirect_uri")).value_or(QString()));
        QNetworkReply* reply = network_.get(QNetworkRequest(QUrl::fromEncoded(redirect.toEncoded() + '?' + back)));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            callbackStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            callbackBody = reply->readAll();
            callbackHeaders = reply->rawHeaderPairs();
            reply->deleteLater();
        });
        // The launcher reports success before the callback has been answered. A test must let the
        // event loop run before it reads callbackStatus, callbackBody or callbackHeaders.
        return QtFuture::makeReadyFuture(true);
    };
}
