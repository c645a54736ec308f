#pragma once

#include <QString>
#include <QUrl>

// Where the ChatGPT connection signs in and generates: settings of the build (their defaults are
// the services' own addresses). Tests make their own, pointed at local servers.
struct ChatGptSettings {
    QString authOrigin;            // scheme, host and port; also the issuer of the ID tokens
    QString apiOrigin;             // the API base address adds "/v1"
    QString registrationClientId;  // the client id with which a first sign-in asks to be registered

    static ChatGptSettings fromBuild();

    QString apiBase() const { return apiOrigin + QStringLiteral("/v1"); }
    QUrl authUrl(const QString& path) const { return QUrl(authOrigin + path); }
    QUrl apiUrl(const QString& path) const { return QUrl(apiOrigin + path); }

    // Empty when both addresses are plain https origins on port 443; else what is wrong.
    QString productionProblem() const;
};

// Where the Gemini connection signs in with Google and generates: settings of the build (their
// defaults are Google's own addresses). Each is an origin; the paths are fixed by the requests.
// Tests make their own, pointed at local servers.
struct GeminiSettings {
    QString authorizationOrigin;  // opened in the browser: "/o/oauth2/v2/auth"
    QString tokenOrigin;          // "/token" and "/revoke"
    QString userinfoOrigin;       // "/v1/userinfo"
    QString apiOrigin;            // "/v1beta/models…"
    QString retrieverScope;       // the generative-language scope the sign-in asks for

    static GeminiSettings fromBuild();

    QUrl authorizationUrl() const { return QUrl(authorizationOrigin + QStringLiteral("/o/oauth2/v2/auth")); }
    QUrl tokenUrl() const { return QUrl(tokenOrigin + QStringLiteral("/token")); }
    QUrl userinfoUrl() const { return QUrl(userinfoOrigin + QStringLiteral("/v1/userinfo")); }
    QUrl modelsUrl() const { return QUrl(apiOrigin + QStringLiteral("/v1beta/models")); }
    // `model` is the full name, "models/gemini-…".
    QUrl generateUrl(const QString& model) const {
        return QUrl(apiOrigin + QStringLiteral("/v1beta/") + model + QStringLiteral(":generateContent"));
    }

    // Empty when every address is a plain https origin on port 443; else what is wrong.
    QString productionProblem() const;
};

// The assistants' web applications, where the manual transfer sends the user, and the ChatGPT
// usage page: settings of the build.
struct AiWebAddresses {
    QString chatGptApp;
    QString geminiApp;
    QString chatGptUsage;

    static AiWebAddresses fromBuild();
};

// The address is on exactly the origin (scheme, host and port, the scheme's default port
// counting as given) and carries no user information.
bool isOnOrigin(const QUrl& address, const QString& origin);
