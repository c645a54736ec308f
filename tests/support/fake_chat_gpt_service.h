#pragma once

#include "data/ai/ai_settings.h"
#include "data/net/form_encoding.h"
#include "domain/skrib_document.h"
#include "support/local_http_server.h"
#include "support/test_rsa_key.h"

#include <QByteArray>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// A stand-in for the ChatGPT authorization server and API on one local server: token endpoint
// (code exchange with the PKCE check, refresh), key set, discovery, revocation, model list and
// the Responses stream. Tests change its answers or replace a path's handler.
class FakeChatGptService {
public:
    FakeChatGptService();

    ChatGptSettings settings() const;
    LocalHttpServer& server() { return server_; }
    TestRsaKey& key() { return key_; }

    // What the browser saw at the authorize endpoint (set by FakeBrowser).
    FormFields authorizeQuery;
    // The sign-in's claims beyond aud, iss, nonce, sub, exp; "email" by default.
    Json extraClaims = Json{{"email", "ana@example.com"}};
    QString issuedClientId = QStringLiteral("client_abc");
    QString subject = QStringLiteral("user-1");
    // The token answers; the code exchange's id_token is added when the answer has none.
    Json codeAnswer = Json{{"access_token", "access-1"}, {"token_type", "bearer"}, {"expires_in", 3600},
                           {"refresh_token", "refresh-1"},
                           {"scope", "openid email offline_access chatgpt.tokens.use.direct"}};
    Json refreshAnswer = Json{{"access_token", "access-2"}, {"token_type", "Bearer"}, {"expires_in", 3600}};
    Json models = Json{{"models", Json::array({Json{{"slug", "gpt-a"}, {"display_name", "A"}, {"visibility", "list"}},
                                                Json{{"slug", "gpt-b"}, {"display_name", "B"}, {"visibility", "hidden"}}})}};
    QByteArray eventStream;  // the body of "/v1/responses" (200, sent whole)
    int revocationStatus = 200;
    QString revocationEndpoint;  // default: this server's "/oauth/revoke"

    // The fields of every form body that reached `path`, oldest first.
    QList<FormFields> formsAt(const QString& path) const;
    int requestsTo(const QString& path) const;
    // The value of a request header of the last request to `path`.
    QByteArray lastHeader(const QString& path, const QByteArray& name) const;

    // A signed ID token for this service's issuer with the sign-in's nonce.
    QString idToken(const QString& nonce) const;

private:
    LocalHttpServer server_;
    TestRsaKey key_;
};

// Follows the authorize address as a browser would and returns to the redirect address with the
// callback's query: by default code, the sign-in's state and the issued client id.
class FakeBrowser {
public:
    explicit FakeBrowser(FakeChatGptService& service) : service_(service) {}

    // The connection's launcher.
    std::function<QFuture<bool>(const QUrl&)> launcher();

    // Builds the callback query from the authorize query; default as above.
    std::function<QByteArray(const FormFields& authorize)> callbackQuery;
    // Answers the launcher with this (false: the browser did not open) and does not call back.
    std::optional<bool> openOnly;
    int opened = 0;
    QUrl lastUrl;
    // Status and body of the callback page.
    int callbackStatus = 0;
    QByteArray callbackBody;
    QList<QPair<QByteArray, QByteArray>> callbackHeaders;

private:
    FakeChatGptService& service_;
    QNetworkAccessManager network_;
};

std::optional<QString> fieldOf(const FormFields& fields, const QString& name);
