/*
 * Fills the AI connection settings from build macros and checks addresses against origins. Each
 * productionProblem runs its configured origins through checkedOrigin and passes on the first
 * complaint, while isOnOrigin compares an address met at run time with a configured origin.
 */
#include "data/ai/ai_settings.h"

namespace {

QString checkedOrigin(const QString& origin) {
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QStringLiteral("%1 is not an https address").arg(origin);
    // port(443) gives 443 when no port is written, so an explicit 443 and no port both pass.
    if (url.port(443) != 443) return QStringLiteral("%1 is not on port 443").arg(origin);
    // Even a lone trailing slash is refused: path() is then "/", and the settings append paths
    // that bring their own leading slash.
    if (!url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("%1 is not an origin alone").arg(origin);
    return {};
}

int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("https")) return 443;
    if (scheme == QLatin1String("http")) return 80;
    return -1;
}

}  // namespace

ChatGptSettings ChatGptSettings::fromBuild() {
    // Filled by position: the order must follow the fields of the struct, and as they are all
    // QString a swap would still compile.
    return {QStringLiteral(SKRIB_CHATGPT_AUTH_ORIGIN), QStringLiteral(SKRIB_CHATGPT_API_ORIGIN),
            QStringLiteral(SKRIB_CHATGPT_REGISTRATION_CLIENT_ID)};
}

AiWebAddresses AiWebAddresses::fromBuild() {
    return {QStringLiteral(SKRIB_CHATGPT_WEB_URL), QStringLiteral(SKRIB_GEMINI_WEB_URL),
            QStringLiteral(SKRIB_CHATGPT_USAGE_URL)};
}

QString ChatGptSettings::productionProblem() const {
    QString problem = checkedOrigin(authOrigin);
    if (problem.isEmpty()) problem = checkedOrigin(apiOrigin);
    return problem;
}

GeminiSettings GeminiSettings::fromBuild() {
    return {QStringLiteral(SKRIB_GOOGLE_AUTHORIZATION_ORIGIN), QStringLiteral(SKRIB_GOOGLE_TOKEN_ORIGIN),
            QStringLiteral(SKRIB_GOOGLE_USERINFO_ORIGIN), QStringLiteral(SKRIB_GEMINI_API_ORIGIN),
            QStringLiteral(SKRIB_GEMINI_RETRIEVER_SCOPE)};
}

QString GeminiSettings::productionProblem() const {
    for (const QString* origin : {&authorizationOrigin, &tokenOrigin, &userinfoOrigin, &apiOrigin}) {
        const QString problem = checkedOrigin(*origin);
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

bool isOnOrigin(const QUrl& address, const QString& origin) {
    const QUrl expected(origin);
    if (!address.isValid() || !expected.isValid() || !address.userInfo().isEmpty()) return false;
    const QString scheme = address.scheme().toLower();
    // Paths are not compared. With https, no port equals 443; for a scheme without a known
    // default, two missing ports are both -1 and so equal.
    return scheme == expected.scheme().toLower() && address.host().toLower() == expected.host().toLower() &&
           address.port(defaultPort(scheme)) == expected.port(defaultPort(scheme));
}
