/*
 * Runs the browser sign-in and keeps the tokens it yields. signInTask starts the loopback server,
 * sends the browser to Google, waits for the code, exchanges it for tokens and then asks the
 * userinfo endpoint whose they are. readTokens serves both this exchange and the refresh in
 * tokenTask. cancel and each new sign-in raise epoch_, and steps that noted an older value fail.
 * subject_ and email_ are set last, after the identity has been checked.
 */
#include "data/ai/gemini_google_auth.h"

#include "data/ai/gemini_callback.h"
#include "data/ai/gemini_service_exception.h"
#include "data/net/pkce.h"
#include "data/network_error.h"
#include "domain/format_error.h"
#include "domain/json_read.h"

#include <cmath>

namespace {

constexpr double kMaxExpiresInSeconds = 86'400;
constexpr qint64 kRefreshMarginMicros = 60LL * 1'000'000;

FormatError notSetUp() {
    return FormatError(QStringLiteral("Google prijava za Gemini još nije postavljena za ovu aplikaciju."));
}
FormatError cancelled() { return FormatError(QStringLiteral("Povezivanje je prekinuto.")); }
FormatError badTokens() { return FormatError(QStringLiteral("Google nije vratio valjano dopuštenje pristupa.")); }
FormatError signedOut() { return FormatError(QStringLiteral("Najprije se prijavi Google računom.")); }

auto cancelledStep() {
    return [] { return cancelled(); };
}

}  // namespace

// The transport is not owned and must outlive this object, whose destructor still calls cancel on
// it.
DesktopGeminiGoogleAuth::DesktopGeminiGoogleAuth(GeminiGoogleConfig config, GeminiTransport& transport,
                                                 Launcher launcher)
    : config_(std::move(config)), transport_(&transport), launcher_(std::move(launcher)),
      browser_(QStringLiteral("Google sign-in"), QStringLiteral("Preglednik za Google prijavu nije moguće otvoriti.")) {
}

DesktopGeminiGoogleAuth::~DesktopGeminiGoogleAuth() { cancel(); }

QFuture<void> DesktopGeminiGoogleAuth::signIn() { return signInTask(); }
QFuture<QString> DesktopGeminiGoogleAuth::token() { return tokenTask(); }

// Cancels the whole transport, which GeminiConnection shares for its model and generation
// requests, so those are hit too. The tokens are kept.
void DesktopGeminiGoogleAuth::cancel() {
    ++epoch_;
    browser_.cancel();
    transport_->cancel();
}

// Cancelling first outdates a running sign-in or refresh, so that its late answer cannot bring
// back what forget clears.
void DesktopGeminiGoogleAuth::signOut() {
    cancel();
    forget();
}

// expiry_ may keep its old value, since tokenTask reads it only after finding an access token.
void DesktopGeminiGoogleAuth::forget() {
    email_.reset();
    subject_.reset();
    accessToken_.reset();
    refreshToken_.reset();
}

FormFields DesktopGeminiGoogleAuth::client() const {
    return {{QStringLiteral("client_id"), config_.clientId}, {QStringLiteral("client_secret"), config_.clientSecret}};
}

AsyncTask<void> DesktopGeminiGoogleAuth::signInTask() {
    if (!config_.desktopReady()) throw notSetUp();
    const int noted = ++epoch_;
    // The state ties the browser's return to this attempt. The verifier stays in the app until the
    // code exchange; the browser's address carries just its challenge.
    const QString state = oauthRandom();
    const QString verifier = oauthRandom();

    LoopbackSignIn::Attempt<QString> attempt = browser_.begin<QString>(transport_->limits().callbackWait);
    const QUrl redirect = attempt.redirect();
    // The handler holds its own copies of the address and the state. When `open` is null the
    // browser still gets its page, but there is no wait to end.
    attempt.serve([redirect, state](const LoopbackRequest& request, LoopbackCallbackWait<QString>* open) {
        return answerGeminiCallback(
            request, redirect, state,
            [open](const QString& code) {
                if (open) open->end(code);
            },
            [open] {
                if (open)
                    open->fail(std::make_exception_ptr(FormatError(QStringLiteral("Google prijava nije odobrena."))));
            });
    });

    try {
        if (epoch_ != noted) throw cancelled();
        // "offline" asks for a refresh token, without which the sign-in would end with its first
        // access token. "select_account" shows the account chooser even when the browser already
        // has a Google session.
        const FormFields query{
            {QStringLiteral("client_id"), config_.clientId},
            {QStringLiteral("redirect_uri"), redirect.toString(QUrl::FullyEncoded)},
            {QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("scope"), QStringLiteral("openid email ") + transport_->settings().retrieverScope},
            {QStringLiteral("state"), state},
            {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
            {QStringLiteral("access_type"), QStringLiteral("offline")},
            {QStringLiteral("prompt"), QStringLiteral("select_account")},
        };
        const QUrl authorize =
            QUrl::fromEncoded(transport_->settings().authorizationUrl().toEncoded() + '?' + formEncode(query));
        attempt.launch(launcher_, authorize);

        const QString code = co_await attempt.callback();
        if (epoch_ != noted) throw cancelled();

        // Google compares these with the first step: redirect_uri must equal the one in the
        // authorization address, and the verifier must hash to the challenge sent there.
        FormFields exchange = client();
        exchange.append({QStringLiteral("code"), code});
        exchange.append({QStringLiteral("code_verifier"), verifier});
        exchange.append({QStringLiteral("redirect_uri"), redirect.toString(QUrl::FullyEncoded)});
        exchange.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
        GeminiRequest tokenRequest;
        tokenRequest.form = exchange;
        const Json tokens = co_await epochChecked(
            transport_->json(transport_->settings().tokenUrl(), tokenRequest).future(), epoch_, noted, cancelledStep());
        // readTokens keeps the old refresh token when an answer brings none. Without this reset,
        // signing in with a second account could leave the first account's token in place to renew
        // it.
        refreshToken_.reset();
        readTokens(tokens);

        GeminiRequest identityRequest;
        identityRequest.token = accessToken_;
        const Json identity =
            co_await epochChecked(transport_->json(transport_->settings().userinfoUrl(), identityRequest).future(),
                                  epoch_, noted, cancelledStep());
        const auto sub = stringMember(identity, "sub");
        const auto email = stringMember(identity, "email");
        // The flag must be the JSON value true; a missing one or the string "true" is refused.
        const auto verified = identity.find("email_verified");
        if (!sub || sub->isEmpty() || !email || verified == identity.end() || !verified->is_boolean() ||
            !verified->get<bool>())
            throw FormatError(QStringLiteral("Google identitet nije potvrđen."));
        subject_ = *sub;
        email_ = *email;
    } catch (...) {
        // A failed sign-in leaves the user signed out.
        forget();
        throw;
    }
}

void DesktopGeminiGoogleAuth::readTokens(const Json& response) {
    const auto accessToken = stringMember(response, "access_token");
    const auto expiresIn = response.find("expires_in");
    const auto tokenType = stringMember(response, "token_type");
    if (!accessToken || !isGoogleToken(*accessToken) || expiresIn == response.end() || !expiresIn->is_number() ||
        !tokenType || tokenType->toLower() != QLatin1String("bearer"))
        throw badTokens();
    const double seconds = expiresIn->get<double>();
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0) || seconds > kMaxExpiresInSeconds) throw badTokens();

    // A server may leave the scope out when it granted what was asked. If present, it must hold
    // the retriever scope as a whole word, because the user can decline single permissions on the
    // consent page.
    if (const auto scope = stringMember(response, "scope")) {
        if (!scope->split(u' ').contains(transport_->settings().retrieverScope))
            throw FormatError(QStringLiteral("Nisu odobrena sva dopuštenja za Gemini."));
    }

    accessToken_ = *accessToken;
    // Counted from the arrival of the answer and rounded down, so 3599.9 becomes 3599 seconds.
    expiry_ = UtcTime::fromMicros(UtcTime::now().micros() + qint64(std::floor(seconds)) * 1'000'000);
    const auto refreshToken = stringMember(response, "refresh_token");
    // A refresh answer often has no new refresh token; the current one then stays in use.
    if (refreshToken && isGoogleToken(*refreshToken)) refreshToken_ = *refreshToken;
}

AsyncTask<QString> DesktopGeminiGoogleAuth::tokenTask() {
    if (!subject_ || !accessToken_) throw signedOut();
    // A token valid for 3,600 seconds is handed out for the first 3,540. After that it is renewed,
    // so that it does not expire on the way to the server.
    if (expiry_.micros() > UtcTime::now().micros() + kRefreshMarginMicros) co_return *accessToken_;
    if (!refreshToken_) {
        // Nothing can renew this sign-in: end it, so that the user is offered a new one.
        forget();
        throw GeminiServiceException(401);
    }
    const int noted = epoch_;
    FormFields form = client();
    form.append({QStringLiteral("refresh_token"), *refreshToken_});
    form.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
    GeminiRequest request;
    request.form = form;
    Json response;
    try {
        response = co_await epochChecked(transport_->json(transport_->settings().tokenUrl(), request).future(), epoch_,
                                         noted, cancelledStep());
    } catch (const GeminiServiceException& refused) {
        // Google refuses a revoked or expired refresh token (invalid_grant): the account is gone,
        // so nobody stays signed in on it.
        if (refused.statusCode() != 400 && refused.statusCode() != 401) throw;
        forget();
        throw GeminiServiceException(401);
    }
    // If this answer is malformed, the throw leaves the old tokens as they were.
    readTokens(response);
    co_return *accessToken_;
}
