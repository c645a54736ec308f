#include "data/ai/loopback_sign_in.h"

#include "data/async/async_task.h"
#include "domain/format_error.h"

namespace {

FormatError cancelledSignIn() { return FormatError(QStringLiteral("Povezivanje je prekinuto.")); }

// Waits for the launcher apart from the sign-in, so that a cancel ends the sign-in even while the
// launcher has not answered; when the browser did not open, the wait fails.
AsyncTask<void> watchLauncher(QFuture<bool> launched, std::weak_ptr<LoopbackWaitEnd> wait, QString browserFailure) {
    std::exception_ptr failure;
    bool opened = false;
    try {
        opened = co_await launched;
    } catch (...) {
        failure = std::current_exception();
    }
    if (opened) co_return;
    if (!failure) failure = std::make_exception_ptr(FormatError(browserFailure));
    if (auto open = wait.lock()) open->fail(failure);
}

}  // namespace

LoopbackSignIn::LoopbackSignIn(QString name, QString browserFailure)
    : name_(std::move(name)), browserFailure_(std::move(browserFailure)) {}

LoopbackSignIn::~LoopbackSignIn() { cancel(); }

quint16 LoopbackSignIn::port() const { return server_ && server_->isListening() ? server_->port() : 0; }

void LoopbackSignIn::cancel() {
    if (wait_) wait_->fail(std::make_exception_ptr(cancelledSignIn()));
    // The sign-in lets go of its place once it has ended.
    if (server_) server_->closeNow();
}

std::shared_ptr<LoopbackHttpServer> LoopbackSignIn::open() {
    // Deleted from the event loop: the last owner may be inside one of its own signals.
    std::shared_ptr<LoopbackHttpServer> server(new LoopbackHttpServer(), [](LoopbackHttpServer* gone) {
        gone->closeNow();
        gone->deleteLater();
    });
    if (!server->listen())
        throw NetworkError(name_ + QStringLiteral(": no loopback port"), false,
                           QStringLiteral("Prijavu nije moguće pokrenuti: računalo ne daje lokalni priključak za "
                                          "povratak iz preglednika."));
    cancel();  // a sign-in started before this one gives way
    server_ = server;
    return server;
}

void LoopbackSignIn::launch(const Launcher& launcher, const QUrl& address, std::weak_ptr<LoopbackWaitEnd> wait) const {
    QFuture<bool> launched;
    try {
        launched = launcher ? launcher(address) : QtFuture::makeReadyFuture(false);
    } catch (...) {
        launched = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    watchLauncher(launched, std::move(wait), browserFailure_);
}

void LoopbackSignIn::finish(const std::shared_ptr<LoopbackHttpServer>& server) {
    server->closeNow();
    if (server_ == server) {
        server_.reset();
        wait_.reset();
    }
}
