#pragma once

#include "data/ai/loopback_http_server.h"
#include "data/network_error.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

// What ends a sign-in's wait from outside, whatever the wait gives.
class LoopbackWaitEnd {
public:
    virtual ~LoopbackWaitEnd() = default;
    // Does nothing when the wait had already ended.
    virtual void fail(std::exception_ptr error) = 0;
};

// A sign-in's one-shot wait for the browser's return to the loopback server, with its own time
// limit. It ends once, with the callback's value or a failure; whatever comes later is ignored.
template <typename T>
class LoopbackCallbackWait : public LoopbackWaitEnd {
public:
    LoopbackCallbackWait(std::chrono::milliseconds limit, const QString& timeoutText) {
        promise_.start();
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, timeoutText] {
            fail(std::make_exception_ptr(
                NetworkError(timeoutText, true, QStringLiteral("Prijava nije dovršena na vrijeme. Pokušaj ponovno."))));
        });
        timer_.start(limit);
    }
    // False when the wait had already ended.
    bool end(const T& value) {
        if (ended_) return false;
        ended_ = true;
        timer_.stop();
        promise_.addResult(value);
        promise_.finish();
        return true;
    }
    void fail(std::exception_ptr error) override {
        if (ended_) return;
        ended_ = true;
        timer_.stop();
        promise_.setException(error);
        promise_.finish();
    }
    QFuture<T> future() { return promise_.future(); }

private:
    QPromise<T> promise_;
    QTimer timer_;
    bool ended_ = false;
};

// The browser's part of a sign-in with a loopback redirect, the same for every provider: a server
// on 127.0.0.1 with a port the system chooses, a wait for the one callback with its time limit, the
// browser opened without holding up that wait, and the end of it all whichever way the sign-in
// ends. One sign-in runs at a time: a new one makes the one before give way. UI thread only.
class LoopbackSignIn {
public:
    // Opens an address in the user's browser; true when it did.
    using Launcher = std::function<QFuture<bool>(const QUrl&)>;

    template <typename T>
    class Attempt;

    // `name` begins the technical texts of the failures ("<name>: no loopback port");
    // `browserFailure` is the sentence when the browser could not be opened.
    LoopbackSignIn(QString name, QString browserFailure);
    ~LoopbackSignIn();
    LoopbackSignIn(const LoopbackSignIn&) = delete;
    LoopbackSignIn& operator=(const LoopbackSignIn&) = delete;

    // Starts a sign-in whose callback may take up to `limit`. A sign-in still waiting fails as
    // cancelled and its port closes. Raises a NetworkError when no port can be bound.
    template <typename T>
    Attempt<T> begin(std::chrono::milliseconds limit);

    // The running sign-in's wait fails with "Povezivanje je prekinuto." and its port closes at once.
    void cancel();
    // The port of the running sign-in's server; 0 while none listens.
    quint16 port() const;

private:
    std::shared_ptr<LoopbackHttpServer> open();
    void launch(const Launcher& launcher, const QUrl& address, std::weak_ptr<LoopbackWaitEnd> wait) const;
    void finish(const std::shared_ptr<LoopbackHttpServer>& server);

    QString name_;
    QString browserFailure_;
    std::shared_ptr<LoopbackHttpServer> server_;
    std::shared_ptr<LoopbackWaitEnd> wait_;
};

// One sign-in from its start to its end, held by the code that runs it: when it goes, its server
// closes, and the sign-in's place is free again unless a newer one has taken it.
template <typename T>
class LoopbackSignIn::Attempt {
public:
    using Wait = LoopbackCallbackWait<T>;
    // The answer to one request that reaches the server. `open` is the wait while it is still
    // there, to end or to fail; null once the sign-in is over.
    using Answer = std::function<LoopbackResponse(const LoopbackRequest& request, Wait* open)>;

    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() { owner_->finish(server_); }

    // http://127.0.0.1:<port>/auth/callback
    QUrl redirect() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/auth/callback").arg(server_->port())); }
    void serve(Answer answer) {
        server_->serve([weak = std::weak_ptr<Wait>(wait_), answer = std::move(answer)](const LoopbackRequest& request) {
            const std::shared_ptr<Wait> open = weak.lock();
            return answer(request, open.get());
        });
    }
    // Opens `address` in the browser; when that fails, so does the wait, with the launcher's own
    // failure or the sentence of `browserFailure`.
    void launch(const Launcher& launcher, const QUrl& address) { owner_->launch(launcher, address, wait_); }
    // The value the callback ended the wait with.
    QFuture<T> callback() const { return wait_->future(); }

private:
    friend class LoopbackSignIn;
    Attempt(LoopbackSignIn* owner, std::shared_ptr<LoopbackHttpServer> server, std::shared_ptr<Wait> wait)
        : owner_(owner), server_(std::move(server)), wait_(std::move(wait)) {}

    LoopbackSignIn* owner_;
    std::shared_ptr<LoopbackHttpServer> server_;
    std::shared_ptr<Wait> wait_;
};

template <typename T>
LoopbackSignIn::Attempt<T> LoopbackSignIn::begin(std::chrono::milliseconds limit) {
    std::shared_ptr<LoopbackHttpServer> server = open();
    auto wait = std::make_shared<LoopbackCallbackWait<T>>(limit, name_ + QStringLiteral(": no callback in time"));
    wait_ = wait;
    return Attempt<T>(this, std::move(server), std::move(wait));
}
