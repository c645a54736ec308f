#pragma once

#include "data/net/http_limits.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class HttpClientSet;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Why an exchange ended before its body did.
enum class HttpAbort {
    None,
    ConnectTimeout,
    OpenTimeout,
    HeadTimeout,
    BodySilence,
    TooLarge,
    ClosedFromOutside,
    ConsumerFailed,  // the chunk handler raised
    NetworkFailure,
};
const char* httpAbortName(HttpAbort reason);

// One HTTP request on a network client of its own, which it closes (with its connections) when it
// ends or is closed from outside. Redirects are never followed: a 3xx is an answer like any other.
// UI thread only; it starts at once and registers itself in `clients` while it lives.
class HttpExchange : public QObject {
public:
    HttpExchange(HttpClientSet& clients, const HttpRequest& request, const HttpLimits& limits);
    ~HttpExchange() override;

    // The response status, once the head has arrived.
    QFuture<int> status() const { return status_.future(); }
    // The pieces of the body in order, handed over as they come (held until a handler is set).
    // A handler that raises ends the exchange with that failure.
    void setChunkHandler(std::function<void(const QByteArray&)> handler);
    // Finishes when the body has ended; fails with the exchange's failure.
    QFuture<void> finished() const { return finished_.future(); }

    // Forcible close from outside: the connection is dropped at once and both futures fail.
    void close();
    HttpAbort abortReason() const { return reason_; }

private:
    void takeHead();
    void takeBody();
    void onFinished();
    void deliver(const QByteArray& chunk);
    void fail(HttpAbort reason, std::exception_ptr error);
    void stopTimers();
    void dropClient();

    HttpClientSet* clients_;
    HttpLimits limits_;
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer connectTimer_, openTimer_, headTimer_, gapTimer_;
    mutable QPromise<int> status_;
    mutable QPromise<void> finished_;
    std::function<void(const QByteArray&)> handler_;
    QList<QByteArray> held_;
    qint64 received_ = 0;
    bool headReceived_ = false;
    bool done_ = false;
    HttpAbort reason_ = HttpAbort::None;
};

// The exchange of one scope: closed and deleted on every way out.
struct HttpExchangeCloser {
    void operator()(HttpExchange* exchange) const;
};
using ScopedHttpExchange = std::unique_ptr<HttpExchange, HttpExchangeCloser>;
