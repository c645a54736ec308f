#pragma once

#include "data/async/async_task.h"
#include "data/net/form_encoding.h"
#include "data/net/http_client_set.h"
#include "data/net/http_exchange.h"
#include "domain/skrib_document.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The time and size limits of the ChatGPT connection. Tests shorten them.
struct ChatGptLimits {
    HttpLimits json{std::chrono::seconds(20),
                    std::chrono::seconds(20),
                    std::chrono::seconds(45),
                    std::chrono::seconds(30),
                    2'097'152,
                    QStringLiteral("Odgovor servisa je prevelik.")};
    HttpLimits stream{std::chrono::seconds(20),
                      std::chrono::seconds(20),
                      std::chrono::seconds(45),
                      std::chrono::seconds(60),
                      4'194'304,
                      QStringLiteral("Odgovor modela je prevelik.")};
    std::chrono::milliseconds callbackWait{180'000};
    std::chrono::milliseconds generation{240'000};
    std::chrono::milliseconds revocationRetry{500};
};

// A request body: a form (fields in order, a space as "+") or a JSON object.
struct ChatGptBody {
    std::optional<FormFields> form;
    std::optional<Json> json;
};

// The HTTP side of the ChatGPT connection: every request on a client of its own, kept in
// `clients` while it runs, so that `cancel` closes them all at once.
class ChatGptTransport {
public:
    explicit ChatGptTransport(ChatGptLimits limits = {}) : limits_(std::move(limits)) {}

    // One request read whole: GET without a body, else POST. The answer's JSON object (an empty
    // or non-object body gives an empty object); a status outside 2xx raises chatGptFailure.
    AsyncTask<Json> json(QUrl url, std::optional<QString> bearer = std::nullopt, ChatGptBody body = {});
    // Opens one request and leaves its reading to the caller (the streamed generation).
    ScopedHttpExchange request(const QUrl& url, const std::optional<QString>& bearer, const ChatGptBody& body,
                               const HttpLimits& limits);

    void cancel() { clients_.closeAll(); }
    const HttpClientSet& clients() const { return clients_; }
    const ChatGptLimits& limits() const { return limits_; }

private:
    ChatGptLimits limits_;
    HttpClientSet clients_;
};
