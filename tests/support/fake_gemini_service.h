#pragma once

#include "data/ai/ai_settings.h"
#include "data/net/form_encoding.h"
#include "data/ai/gemini_connection.h"
#include "data/ai/gemini_google_config.h"
#include "data/ai/gemini_transport.h"
#include "domain/skrib_document.h"
#include "support/local_http_server.h"

#include <QByteArray>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// A stand-in for Google's token and userinfo endpoints and the Gemini API on one local server:
// the code exchange (with the PKCE check), refresh, userinfo, the paged model list and
// generateContent. Tests change its answers or replace a path's handler (`server().on`).
class FakeGeminiService {
public:
    FakeGeminiService();

    // Every address on this server, plain http.
    GeminiSettings settings() const;
    // A valid project, client id and secret.
    static GeminiGoogleConfig config();
    LocalHttpServer& server() { return server_; }

    // What the browser saw at the authorize endpoint (set by FakeGoogleBrowser).
    FormFields authorizeQuery;
    Json codeAnswer;     // the code exchange's answer
    Json refreshAnswer;  // a refresh's answer, with `refreshStatus`
    int refreshStatus = 200;
    Json userinfo;
    // The answer of generateContent for the models of the default listing.
    Json generation;
    int generationStatus = 200;

    // The pages of the model list, the first answering "?pageSize=1000", each later one the
    // previous page's "nextPageToken" (plain letters and digits). Default: one page with
    // "models/gemini-2.5-flash" and "models/gemini-flash-lite-latest".
    void setModelPages(const QList<Json>& pages);
    // A model entry that can generate content.
    static Json model(const QString& name, const QString& displayName);

    // The form fields of every request to `path` (query left aside), oldest first.
    QList<FormFields> formsAt(const QString& path) const;
    int requestsTo(const QString& path) const;
    int requestCount() const { return int(server_.requests().size()); }
    // The request targets (path and query) in order.
    QStringList targets() const;
    // A request header and the body of the last request to `path`.
    QByteArray lastHeader(const QString& path, const QByteArray& name) const;
    QByteArray lastBody(const QString& path) const;

private:
    LocalHttpServer server_;
};

// Follows the authorize address as a browser would and returns to the redirect address with the
// callback's query: by default code "code-1" and the sign-in's state.
class FakeGoogleBrowser {
public:
    explicit FakeGoogleBrowser(FakeGeminiService& service) : service_(service) {}

    std::function<QFuture<bool>(const QUrl&)> launcher();

    // Builds the callback query from the authorize query; default as above.
    std::function<QByteArray(const FormFields& authorize)> callbackQuery;
    // Replaces the host of the redirect address (a browser that went to "localhost").
    std::optional<QString> callbackHost;
    // Answers the launcher with this (false: the browser did not open) and does not call back.
    std::optional<bool> openOnly;
    int opened = 0;
    QUrl lastUrl;
    // Status, body and headers of the callback page, once it has arrived.
    int callbackStatus = 0;
    QByteArray callbackBody;
    QList<QPair<QByteArray, QByteArray>> callbackHeaders;

private:
    FakeGeminiService& service_;
    QNetworkAccessManager network_;
};

// A connection on the fake service and browser.
std::unique_ptr<GeminiConnection> makeGeminiConnection(FakeGeminiService& service, FakeGoogleBrowser& browser,
                                                       GeminiLimits limits = {});
