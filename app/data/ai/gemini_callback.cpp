/*
 * Decides what one HTTP request to the loopback server means for the running sign-in.
 * answerGeminiCallback filters first on method, path and state, and only a request that passes is
 * rebuilt into a full address for validateGeminiGoogleCallback. That function either returns the
 * code or throws FormatError, and the outcome picks which callback runs and which page the browser
 * shows.
 */
#include "data/ai/gemini_callback.h"

#include "data/net/form_encoding.h"
#include "domain/format_error.h"

#include <QSet>

#include <optional>

namespace {

constexpr qsizetype kMaxCodeLength = 8'192;

FormatError notApproved() { return FormatError(QStringLiteral("Google prijava nije odobrena.")); }

std::optional<QString> firstValue(const FormFields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::nullopt;
}

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

}  // namespace

QString validateGeminiGoogleCallback(const QUrl& requested, const QUrl& redirect, const QString& state) {
    if (!requested.isValid() || requested.scheme() != redirect.scheme() || requested.host() != redirect.host() ||
        portOf(requested) != portOf(redirect) ||
        requested.path(QUrl::FullyEncoded) != redirect.path(QUrl::FullyEncoded))
        throw notApproved();
    const auto fields = parseFormFields(requested.query(QUrl::FullyEncoded).toLatin1());
    if (!fields) throw notApproved();
    QSet<QString> seen;
    for (const auto& field : *fields) {
        // firstValue looks no further than the first match, so without this check
        // "state=good&state=other" would pass on its first value.
        if (seen.contains(field.first)) throw notApproved();
        seen.insert(field.first);
    }
    // A missing state is an empty optional, which differs from every string, even an empty one.
    if (firstValue(*fields, QStringLiteral("state")) != state || seen.contains(QStringLiteral("error")))
        throw notApproved();
    const std::optional<QString> code = firstValue(*fields, QStringLiteral("code"));
    if (!code || code->isEmpty() || code->size() > kMaxCodeLength) throw notApproved();
    return *code;
}

LoopbackResponse answerGeminiCallback(const LoopbackRequest& request, const QUrl& redirect, const QString& state,
                                      const std::function<void(const QString&)>& succeeded,
                                      const std::function<void()>& failed) {
    LoopbackResponse response;
    response.headers = {{"Cache-Control", "no-store"}, {"Content-Type", "text/plain; charset=utf-8"}};
    const auto fields = parseFormFields(request.query);
    // Looks at the first state only. A request with the right state and a second, different one
    // gets past this filter, then fails the validation below and ends the sign-in through
    // `failed`.
    const bool accepted = request.method == "GET" && request.path == redirect.path(QUrl::FullyEncoded).toLatin1() &&
                          fields && firstValue(*fields, QStringLiteral("state")) == state;
    if (!accepted) {
        response.status = 400;
        return response;
    }
    // The address as the browser named it, so that a request to another host name is told apart.
    const QUrl requested = QUrl::fromEncoded("http://" + request.host + request.target, QUrl::StrictMode);
    try {
        const QString code = validateGeminiGoogleCallback(requested, redirect, state);
        succeeded(code);
        response.status = 200;
        response.body = QStringLiteral("Prijava je dovršena. Vrati se u aplikaciju Veltrimo.").toUtf8();
    } catch (const FormatError&) {
        failed();
        response.status = 400;
        response.body = QStringLiteral("Prijava nije dovršena. Vrati se u aplikaciju Veltrimo.").toUtf8();
    }
    return response;
}
