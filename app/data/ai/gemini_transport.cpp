/*
 * Performs one Google request and hands back its JSON object, turning failures into the
 * connection's own sentences. The address and the token are checked first, so nothing is built or
 * sent for a refused one. The request then runs on an exchange registered with the transport's
 * client set, which is how a cancel from outside reaches it. The status is awaited before the
 * body, and the collected bytes are parsed after the exchange is released.
 */
#include "data/ai/gemini_transport.h"

#include "data/ai/gemini_service_exception.h"
#include "data/net/http_exchange.h"
#include "domain/format_error.h"
#include "domain/json_read.h"

namespace {

constexpr qsizetype kMaxTokenLength = 16'384;

FormatError notAllowed() { return FormatError(QStringLiteral("Nedopuštena adresa Google usluge.")); }
FormatError badToken() { return FormatError(QStringLiteral("Neispravno Google dopuštenje.")); }
FormatError badAnswer() { return FormatError(QStringLiteral("Google je vratio neispravan ili prevelik odgovor.")); }
FormatError timedOut() { return FormatError(QStringLiteral("Google nije odgovorio na vrijeme. Pokušaj ponovno.")); }
FormatError connectionLost() {
    return FormatError(QStringLiteral("Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani."));
}

// White space as a regular expression's \s knows it.
bool isWhiteSpace(char16_t c) {
    // Line breaks fall in the 0x09 to 0x0D range, so a token containing one is turned away before
    // it could reach the Authorization header.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isGenerationModelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// ^/v1beta/models(?:/gemini-[a-zA-Z0-9._-]+:generateContent)?$
bool isApiPath(const QByteArray& path) {
    const QByteArray list = "/v1beta/models";
    if (path == list) return true;
    const QByteArray start = list + "/gemini-";
    const QByteArray end = ":generateContent";
    // The fixed start has 22 characters and the fixed end 16, so a path of 38 or fewer leaves no
    // room for a model name and is refused.
    if (!path.startsWith(start) || !path.endsWith(end) || path.size() <= start.size() + end.size()) return false;
    for (qsizetype i = start.size(); i < path.size() - end.size(); ++i)
        if (!isGenerationModelChar(path[i])) return false;
    return true;
}

}  // namespace

bool isGoogleToken(const QString& token) {
    if (token.isEmpty() || token.size() > kMaxTokenLength) return false;
    for (const QChar c : token)
        if (isWhiteSpace(c.unicode())) return false;
    return true;
}

bool isAllowedGoogleAddress(const QUrl& url, const GeminiSettings& settings) {
    if (!url.isValid() || !url.userInfo().isEmpty() || url.hasFragment()) return false;
    // Compared as sent: an escaped "/" or "." cannot slip past the list.
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    // Paths count only together with their own origin: "/token" on the API origin matches none of
    // these tests unless two settings share an origin.
    if (isOnOrigin(url, settings.tokenOrigin) && (path == "/token" || path == "/revoke")) return true;
    if (isOnOrigin(url, settings.userinfoOrigin) && path == "/v1/userinfo") return true;
    return isOnOrigin(url, settings.apiOrigin) && isApiPath(path);
}

AsyncTask<Json> GeminiTransport::json(QUrl url, GeminiRequest request) {
    if (!isAllowedGoogleAddress(url, settings_)) throw notAllowed();
    if (request.token && !isGoogleToken(*request.token)) throw badToken();

    HttpRequest http;
    http.url = url;
    if (request.token) http.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + request.token->toUtf8()));
    if (request.projectId)
        http.headers.append(qMakePair(QByteArray("x-goog-user-project"), request.projectId->toUtf8()));
    // A form takes precedence when both bodies are set; with neither, the method stays at
    // HttpRequest's default.
    if (request.form) {
        http.method = "POST";
        http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        http.body = formEncode(*request.form);
    } else if (request.json) {
        http.method = "POST";
        http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
        http.body = compactJson(*request.json);
    }

    ScopedHttpExchange exchange(new HttpExchange(clients_, http, limits_.request));
    QByteArray bytes;
    try {
        const int status = co_await exchange->status();
        // A refusal is told by its status alone; its body is not read.
        if (status < 200 || status > 299) throw GeminiServiceException(status);
        // Set before the wait for the end, so that the body's chunks are gathered in `bytes` while
        // this coroutine is suspended.
        exchange->setChunkHandler([&bytes](const QByteArray& chunk) { bytes += chunk; });
        co_await exchange->finished();
    } catch (const GeminiServiceException&) {
        // Passed on untouched, since the handler below would otherwise judge a refusal by the
        // exchange's abort reason.
        throw;
    } catch (...) {
        // The abort reason, not the exception caught, picks the sentence. A connect timeout counts
        // as a lost connection rather than a late answer.
        switch (exchange->abortReason()) {
        case HttpAbort::OpenTimeout:
        case HttpAbort::HeadTimeout:
        case HttpAbort::BodySilence: throw timedOut();
        case HttpAbort::ConnectTimeout:
        case HttpAbort::ClosedFromOutside:
        case HttpAbort::NetworkFailure: throw connectionLost();
        case HttpAbort::TooLarge: throw badAnswer();
        case HttpAbort::None:
        // No limit or network fault explains these two, so the original exception goes on.
        case HttpAbort::ConsumerFailed: throw;
        }
        throw;
    }
    exchange.reset();

    if (bytes.isEmpty()) co_return Json::object();
    Json value;
    try {
        value = parseJsonText(bytes);  // validates the UTF-8 as it parses
    } catch (const FormatError&) {
        throw badAnswer();
    }
    // Valid JSON of another kind, such as [1] or "x", is refused, so callers can rely on an
    // object.
    if (!value.is_object()) throw badAnswer();
    co_return value;
}
