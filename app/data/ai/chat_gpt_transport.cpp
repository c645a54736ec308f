/*
 * Builds the requests of the ChatGPT connection and reads the short JSON answers whole. json()
 * goes through request(), so both kinds of exchange are opened on the same client set, the one
 * that cancel closes.
 */
#include "data/ai/chat_gpt_transport.h"

#include "data/ai/chat_gpt_failure.h"
#include "data/net/http_fetch.h"
#include "domain/format_error.h"
#include "domain/json_read.h"

ScopedHttpExchange ChatGptTransport::request(const QUrl& url, const std::optional<QString>& bearer,
                                             const ChatGptBody& body, const HttpLimits& limits) {
    HttpRequest request;
    request.url = url;
    if (bearer)
        request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer->toLatin1())));
    // A form takes precedence if both bodies are set; with neither, the method stays at the
    // request's default.
    if (body.form) {
        request.method = "POST";
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        request.body = formEncode(*body.form);
    } else if (body.json) {
        request.method = "POST";
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
        request.body = compactJson(*body.json);
    }
    return ScopedHttpExchange(new HttpExchange(clients_, request, limits));
}

AsyncTask<Json> ChatGptTransport::json(QUrl url, std::optional<QString> bearer, ChatGptBody body) {
    ScopedHttpExchange exchange = request(url, bearer, body, limits_.json);
    const int status = co_await exchange->status();
    QByteArray bytes;
    exchange->setChunkHandler([&bytes](const QByteArray& chunk) { bytes += chunk; });
    co_await exchange->finished();
    // The exchange is let go before the answer is judged, so none is held open when the checks
    // below raise.
    exchange.reset();

    const bool success = status >= 200 && status <= 299;
    Json map = Json::object();
    if (!bytes.isEmpty()) {
        try {
            Json value = parseJsonText(bytes);
            if (value.is_object()) map = std::move(value);
        } catch (const FormatError&) {
            // Only a successful answer has to be valid JSON. An HTML page with status 502 leaves
            // the map empty and fails below by its status, while the same page with 200 raises
            // here.
            if (success) throw FormatError(QStringLiteral("Poslužitelj je vratio neispravan odgovor."));
        }
    }
    if (!success) {
        const auto error = map.find("error");
        throw chatGptFailure(status, error == map.end() ? Json() : *error);
    }
    co_return map;
}
