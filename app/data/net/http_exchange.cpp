/*
 * Runs one HTTP request with its own network manager and reports through two futures: status_ ends
 * when the response head arrives, finished_ when the body has been handed over or the exchange
 * fails. Reply signals drive it from takeHead through takeBody to onFinished, while four
 * single-shot timers limit the phases. Chunks that arrive before setChunkHandler are held and
 * delivered then. Failures go through fail, and done_ makes late signals harmless once the
 * exchange has ended.
 */
#include "data/net/http_exchange.h"

#include "data/net/http_client_set.h"
#include "data/network_error.h"
#include "domain/format_error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

std::exception_ptr timedOut(const char* what) {
    return std::make_exception_ptr(NetworkError(QString::fromLatin1(what), true));
}

// Errors the client reports for an answer's status; the answer itself is complete.
bool isStatusError(QNetworkReply::NetworkError error) {
    // 400 comes as ProtocolInvalidOperationError; a broken transfer as a network or protocol failure.
    return error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolUnknownError &&
           error != QNetworkReply::ProtocolFailure;
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// reason added later.
const char* httpAbortName(HttpAbort reason) {
    switch (reason) {
    case HttpAbort::None: return "none";
    case HttpAbort::ConnectTimeout: return "connect time-out";
    case HttpAbort::OpenTimeout: return "open time-out";
    case HttpAbort::HeadTimeout: return "response head time-out";
    case HttpAbort::BodySilence: return "body silence";
    case HttpAbort::TooLarge: return "too large";
    case HttpAbort::ClosedFromOutside: return "closed from outside";
    case HttpAbort::ConsumerFailed: return "consumer failed";
    case HttpAbort::NetworkFailure: return "network failure";
    }
    return "?";
}

HttpExchange::HttpExchange(HttpClientSet& clients, const HttpRequest& request, const HttpLimits& limits)
    : clients_(&clients), limits_(limits) {
    clients_->add(this);
    status_.start();
    finished_.start();

    const struct {
        QTimer* timer;
        HttpAbort reason;
        const char* what;
    } timers[] = {
        {&connectTimer_, HttpAbort::ConnectTimeout, "HTTP: no connection in time"},
        {&openTimer_, HttpAbort::OpenTimeout, "HTTP: the request was not sent in time"},
        {&headTimer_, HttpAbort::HeadTimeout, "HTTP: no response head in time"},
        {&gapTimer_, HttpAbort::BodySilence, "HTTP: the body went silent"},
    };
    for (const auto& t : timers) {
        t.timer->setSingleShot(true);
        connect(t.timer, &QTimer::timeout, this,
                [this, reason = t.reason, what = t.what] { fail(reason, timedOut(what)); });
    }

    manager_ = new QNetworkAccessManager(this);
    // A redirect is not followed: its 3xx status is reported through status_ like any other.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // dropClient alone deletes the reply, so reply_ cannot be left pointing at one the manager has
    // removed.
    manager_->setAutoDeleteReplies(false);
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    // A custom verb with an empty body never reports the request as sent: use the plain calls.
    if (request.method == "GET" && request.body.isEmpty()) {
        reply_ = manager_->get(networkRequest);
    } else if (request.method == "POST") {
        reply_ = manager_->post(networkRequest, request.body);
    } else {
        reply_ = manager_->sendCustomRequest(networkRequest, request.method, request.body);
    }

    // Runs until the request is sent, so time spent connecting counts against this limit as well
    // as the connect limit.
    openTimer_.start(limits_.open);
    connect(reply_, &QNetworkReply::socketStartedConnecting, this, [this] {
        if (!done_) connectTimer_.start(limits_.connect);
    });
    connect(reply_, &QNetworkReply::requestSent, this, [this] {
        if (done_) return;
        openTimer_.stop();
        connectTimer_.stop();
        // A server may answer before the whole request is sent; the head timer must not start
        // after its head has come.
        if (!headReceived_) headTimer_.start(limits_.head);
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { takeBody(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
}

// Ending the exchange here gives whoever still waits on the futures a network error rather than a
// bare cancellation.
HttpExchange::~HttpExchange() {
    if (!done_)
        fail(HttpAbort::ClosedFromOutside,
             std::make_exception_ptr(NetworkError(QStringLiteral("HTTP: closed"), false)));
    dropClient();
}

void HttpExchange::setChunkHandler(std::function<void(const QByteArray&)> handler) {
    handler_ = std::move(handler);
    // Emptying held_ first lets an onFinished that comes later see that nothing is waiting.
    const QList<QByteArray> held = std::exchange(held_, {});
    for (const QByteArray& chunk : held) {
        // The handler may throw or close the exchange during a chunk; the local list survives
        // that, so the rest has to be stopped here.
        if (done_ && reason_ != HttpAbort::None) return;
        deliver(chunk);
    }
    // The transfer ended while chunks were held, and onFinished left the success for this point.
    // Without held chunks finished_ is already finished.
    if (done_ && reason_ == HttpAbort::None && !finished_.future().isFinished()) finished_.finish();
}

void HttpExchange::close() {
    if (!done_)
        fail(HttpAbort::ClosedFromOutside,
             std::make_exception_ptr(NetworkError(QStringLiteral("HTTP: closed"), false)));
    dropClient();
}

void HttpExchange::takeHead() {
    if (done_ || headReceived_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Metadata can change before a status is known; a later signal tries again.
    if (!status.isValid()) return;
    headReceived_ = true;
    openTimer_.stop();
    connectTimer_.stop();
    headTimer_.stop();
    gapTimer_.start(limits_.bodyGap);
    status_.addResult(status.toInt());
    status_.finish();
}

void HttpExchange::takeBody() {
    if (done_) return;
    // Data may be announced before the head was taken. If there is still no status, the bytes stay
    // in the reply for the next call.
    if (!headReceived_) takeHead();
    if (done_ || !headReceived_) return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty()) return;
    received_ += chunk.size();
    // Checked before delivery, so the handler never gets the chunk that crosses the limit. With a
    // limit of 100, 60 bytes and then 40 pass, but 60 and then 50 fail after the first 60 were
    // delivered.
    if (received_ > limits_.maxBodyBytes)
        return fail(HttpAbort::TooLarge, std::make_exception_ptr(FormatError(limits_.tooLargeSentence)));
    // Each non-empty chunk restarts the timer: it limits the silence between chunks, not the
    // length of the whole transfer.
    gapTimer_.start(limits_.bodyGap);
    if (handler_) {
        deliver(chunk);
    } else {
        held_.append(chunk);
    }
}

void HttpExchange::deliver(const QByteArray& chunk) {
    try {
        handler_(chunk);
    } catch (...) {
        // The handler's own exception becomes the failure of finished_ and does not escape into
        // the signal that brought the chunk.
        fail(HttpAbort::ConsumerFailed, std::current_exception());
    }
}

void HttpExchange::onFinished() {
    if (done_) return;
    const QNetworkReply::NetworkError error = reply_->error();
    // A 404 with its head received counts as a complete answer: the body is delivered and
    // finished_ ends without an error. Callers judge the status themselves.
    if (error == QNetworkReply::NoError || (headReceived_ && isStatusError(error))) {
        // Takes what is left unread; this can fail the exchange through the size limit or the
        // handler, hence the check after it.
        takeBody();
        if (done_) return;
        if (!headReceived_)
            return fail(HttpAbort::NetworkFailure,
                        std::make_exception_ptr(NetworkError(QStringLiteral("HTTP: no response head"), false)));
        done_ = true;
        stopTimers();
        dropClient();
        // With chunks still held, the end is reported once they have been handed over.
        if (held_.isEmpty()) finished_.finish();
        return;
    }
    fail(HttpAbort::NetworkFailure, std::make_exception_ptr(NetworkError(reply_->errorString(), false)));
}

void HttpExchange::fail(HttpAbort reason, std::exception_ptr error) {
    // The first failure wins. A transfer that ended well still has the reason None, so a handler
    // that throws on a held chunk can turn it into a failure.
    if (done_ && reason_ != HttpAbort::None) return;
    done_ = true;
    reason_ = reason;
    stopTimers();
    held_.clear();
    // After the head has arrived status_ keeps its result, and only finished_ carries the error.
    if (!status_.future().isFinished()) {
        status_.setException(error);
        status_.finish();
    }
    if (!finished_.future().isFinished()) {
        finished_.setException(error);
        finished_.finish();
    }
    dropClient();
}

void HttpExchange::stopTimers() {
    for (QTimer* timer : {&connectTimer_, &openTimer_, &headTimer_, &gapTimer_}) timer->stop();
}

// Aborting the reply drops its connection at once; the client goes with it. abort() reports
// finished at once, which the done flag turns away.
void HttpExchange::dropClient() {
    // Each pointer is cleared before its object is let go, so repeated calls, as from fail and
    // then close, do nothing more.
    if (clients_) {
        clients_->remove(this);
        clients_ = nullptr;
    }
    if (reply_) {
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->disconnect(this);
        if (!reply->isFinished()) reply->abort();
        // Deleted later because this may run inside one of the reply's own signals.
        reply->deleteLater();
    }
    if (manager_) {
        QNetworkAccessManager* manager = std::exchange(manager_, nullptr);
        // Without a parent the manager is not destroyed along with the exchange but waits for its
        // deferred deletion.
        manager->setParent(nullptr);
        manager->deleteLater();
    }
}

void HttpExchangeCloser::operator()(HttpExchange* exchange) const {
    if (!exchange) return;
    exchange->close();
    // The futures end in close at once, while the object itself lives until the event loop runs,
    // so it may be released from its own callbacks.
    exchange->deleteLater();
}
