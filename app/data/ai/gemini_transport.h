#pragma once

#include "data/ai/ai_settings.h"
#include "data/async/async_task.h"
#include "data/net/form_encoding.h"
#include "data/net/http_client_set.h"
#include "data/net/http_limits.h"
#include "domain/skrib_document.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The time and size limits of the Gemini connection. Tests shorten them.
struct GeminiLimits {
    HttpLimits request{std::chrono::seconds(20),
                       std::chrono::seconds(20),
                       std::chrono::seconds(120),
                       std::chrono::seconds(45),
                       4'194'304,
                       QStringLiteral("Google je vratio neispravan ili prevelik odgovor.")};
    std::chrono::milliseconds callbackWait{600'000};
};

// What one Google request carries besides its address. A form or a JSON body makes it a POST.
struct GeminiRequest {
    std::optional<FormFields> form;
    std::optional<Json> json;
    std::optional<QString> projectId;  // sent as x-goog-user-project
    std::optional<QString> token;      // sent as the bearer authorization
};

// 1 to 16,384 characters without white space: what may go out as a bearer token.
bool isGoogleToken(const QString& token);

// True when `url` is one of the Google endpoints the connection may reach: exactly on the origin
// of its setting (scheme, host and port; no user information) with one of that endpoint's paths.
// The program's settings are https origins on port 443, so nothing else is ever contacted.
bool isAllowedGoogleAddress(const QUrl& url, const GeminiSettings& settings);

// The HTTP side of the Gemini connection: every request on a client of its own, kept in
// `clients` while it runs, so that `cancel` closes them all at once. UI thread only.
class GeminiTransport {
public:
    explicit GeminiTransport(GeminiSettings settings, GeminiLimits limits = {})
        : settings_(std::move(settings)), limits_(std::move(limits)) {}

    // One request read whole; the answer's JSON object (an empty body gives an empty object).
    // Failures carry the connection's sentences (a refused status as GeminiServiceException).
    AsyncTask<Json> json(QUrl url, GeminiRequest request = {});

    // Closes every open client forcibly.
    void cancel() { clients_.closeAll(); }
    const HttpClientSet& clients() const { return clients_; }
    const GeminiSettings& settings() const { return settings_; }
    const GeminiLimits& limits() const { return limits_; }

private:
    GeminiSettings settings_;
    GeminiLimits limits_;
    HttpClientSet clients_;
};
