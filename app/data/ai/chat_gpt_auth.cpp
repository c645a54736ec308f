/*
 * Signs a ChatGPT account in through the browser, keeps its access token fresh and revokes its
 * refresh token. signIn waits for the browser's callback, trades the code for tokens, validates
 * the ID token and returns an account without putting it in the book. ensureToken works on the
 * book's active account and lets callers share one running refresh, which updates the book and
 * saves it. These tasks note epoch_ at a start and compare it after waiting, so that cancel, which
 * raises it, stops work begun earlier.
 */
#include "data/ai/chat_gpt_auth.h"

#include "data/ai/chat_gpt_account_book.h"
#include "data/ai/chat_gpt_callback.h"
#include "data/net/id_token.h"
#include "data/net/pkce.h"
#include "domain/format_error.h"
#include "domain/json_read.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest access-token lifetime believed; a larger "expires_in" is cut to it.
constexpr qint64 kMaxTokenLifetimeSeconds = 365LL * 24 * 3600;
// A token with 60 seconds or less to live is refreshed before use, so that it does not run out
// during the request it was fetched for.
constexpr qint64 kRefreshMarginMicros = 60LL * 1'000'000;

FormatError signInAborted() { return FormatError(QStringLiteral("Radnja je prekinuta.")); }
FormatError badTokens() { return FormatError(QStringLiteral("Poslužitelj nije vratio valjanu prijavu.")); }
FormatError planNotApproved() {
    return FormatError(
        QStringLiteral("Poveži račun s odobrenim korištenjem ChatGPT plana ili koristi ručni prijenos."));
}

auto abortedSignInStep() {
    return [] { return signInAborted(); };
}

// None covers both an absent member and one that is not a string; the caller decides whether that
// is an error.
std::optional<QString> tokenMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return jsonString(*it);
}

QUrl authorizeUrl(const ChatGptSettings& settings, const FormFields& query) {
    // The query is already form-encoded, so it is joined as bytes and parsed with fromEncoded,
    // which keeps its percent escapes from being encoded a second time.
    return QUrl::fromEncoded(settings.authUrl(QStringLiteral("/api/accounts/authorize")).toEncoded() + '?' +
                             formEncode(query));
}

}  // namespace

// The book and the transport are kept by address and must outlive this object. refreshFailed may
// be empty.
ChatGptAuth::ChatGptAuth(ChatGptAccountBook& book, ChatGptTransport& transport, ChatGptSettings settings,
                         Launcher launcher, std::function<void()> refreshFailed)
    : book_(&book), transport_(&transport), settings_(std::move(settings)), launcher_(std::move(launcher)),
      refreshFailed_(std::move(refreshFailed)),
      browser_(QStringLiteral("sign-in"), QStringLiteral("Preglednik nije moguće otvoriti.")) {}

QFuture<ChatGptAccount> ChatGptAuth::signIn(bool newAccount) { return signInTask(newAccount); }
QFuture<void> ChatGptAuth::ensureToken() { return ensureTokenTask(); }
QFuture<bool> ChatGptAuth::revoke() { return revokeTask(); }

void ChatGptAuth::cancel() {
    // Raised before the two cancels, so a task that resumes because of them already sees the new
    // epoch.
    ++epoch_;
    browser_.cancel();
    transport_->cancel();
}

// ---- sign-in ----

AsyncTask<ChatGptAccount> ChatGptAuth::signInTask(bool newAccount) {
    const int noted = epoch_;

    std::optional<QString> renewedClientId, renewedSubject;
    if (!newAccount) {
        // The client id and subject are copied out because the account pointer may not last across
        // the waits below. With no active account, a renewal goes on as a first sign-in.
        if (const ChatGptAccount* renewed = book_->active()) {
            renewedClientId = renewed->clientId;
            renewedSubject = renewed->subject;
        }
    }
    // Three separate random values: state ties the callback to this attempt, nonce ties the ID
    // token to it, and verifier proves at the token exchange that the same client began the
    // sign-in.
    const QString state = oauthRandom();
    const QString nonce = oauthRandom();
    const QString verifier = oauthRandom();

    LoopbackSignIn::Attempt<QByteArray> attempt = browser_.begin<QByteArray>(transport_->limits().callbackWait);
    const QString redirectUri = attempt.redirect().toString(QUrl::FullyEncoded);
    // The handler is in place before the browser is launched, so the redirect finds someone to
    // answer it. It takes state by copy, and `open` may be null, in which case the callback ends
    // no wait.
    attempt.serve([state](const LoopbackRequest& request, LoopbackCallbackWait<QByteArray>* open) {
        return answerChatGptCallback(request, state,
                                     [open](const QByteArray& target) { return open && open->end(target); });
    });

    // A renewal names the account's own client id. A first sign-in uses the registration id and
    // adds a name hint; the id kept afterwards is the one taken from the callback.
    FormFields query{{QStringLiteral("client_id"), renewedClientId.value_or(settings_.registrationClientId)}};
    if (!renewedClientId) query.append({QStringLiteral("agent_name_hint"), QStringLiteral("Veltrimo")});
    query.append({QStringLiteral("ext_agent_host_id"), book_->hostId().value_or(QString())});
    query.append({QStringLiteral("response_type"), QStringLiteral("code")});
    query.append({QStringLiteral("redirect_uri"), redirectUri});
    // The last scope is the one hasPlan looks for. If the server does not grant it, signIn still
    // returns the account, but ensureToken refuses to use it.
    query.append({QStringLiteral("scope"),
                  QStringLiteral("openid profile email offline_access resource.invoke chatgpt.tokens.use.direct")});
    query.append({QStringLiteral("resource"), settings_.apiBase()});
    query.append({QStringLiteral("state"), state});
    query.append({QStringLiteral("nonce"), nonce});
    query.append({QStringLiteral("code_challenge_method"), QStringLiteral("S256")});
    // Only the challenge travels through the browser; the verifier itself is first sent in the
    // token exchange.
    query.append({QStringLiteral("code_challenge"), pkceChallenge(verifier)});
    attempt.launch(launcher_, authorizeUrl(settings_, query));

    const QByteArray target = co_await attempt.callback();
    // A cancel may have come while the browser was open, so the epoch is compared before the
    // callback is used.
    if (epoch_ != noted) throw signInAborted();
    const ChatGptCallbackResult callback =
        validateChatGptCallback(target, state, renewedClientId, settings_.registrationClientId);

    // Built apart from the awaiting statement: brace lists inside a co_await trip the compiler.
    const ChatGptBody exchange{FormFields{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                          {QStringLiteral("client_id"), callback.clientId},
                                          {QStringLiteral("code"), callback.code},
                                          {QStringLiteral("code_verifier"), verifier},
                                          {QStringLiteral("redirect_uri"), redirectUri},
                                          {QStringLiteral("resource"), settings_.apiBase()}},
                               std::nullopt};
    // redirect_uri and the client id must match what the code was issued for, hence the same
    // redirectUri string as in the query and the client id from the callback.
    const Json tokens = co_await epochChecked(
        transport_->json(settings_.authUrl(QStringLiteral("/api/accounts/oauth/token")), std::nullopt, exchange)
            .future(),
        epoch_, noted, abortedSignInStep());
    const Json keySet =
        co_await epochChecked(transport_->json(settings_.authUrl(QStringLiteral("/.well-known/jwks.json"))).future(),
                              epoch_, noted, abortedSignInStep());

    const auto idToken = tokenMember(tokens, "id_token");
    if (!idToken)
        throw FormatError(
            QStringLiteral("Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu."));
    // The expectations belong to this attempt: the client id from the callback, its nonce, the
    // current time in seconds and, for a renewal, the earlier subject. A first sign-in has no
    // subject to compare.
    const Json claims = validateChatGptIdToken(*idToken, keySet,
                                               IdTokenExpectation{callback.clientId, settings_.authOrigin, nonce,
                                                                  renewedSubject, UtcTime::now().millis() / 1000});
    if (epoch_ != noted) throw signInAborted();

    ChatGptAccount account;
    account.clientId = callback.clientId;
    account.subject = *tokenMember(claims, "sub");
    const auto email = tokenMember(claims, "email");
    // The number is one above the accounts now in the book, so with two accounts the label ends in
    // 3.
    account.label = email ? *email : QStringLiteral("ChatGPT račun %1").arg(book_->accounts().size() + 1);
    account.expiresAt = UtcTime::now();
    takeTokens(account, tokens, false);
    co_return account;
}

// Checks the whole response before it changes the account, so a throw leaves the account as it
// was. `refreshing` decides what a missing member means: a refresh keeps the earlier refresh token
// and scopes, while a sign-in has none to keep.
void ChatGptAuth::takeTokens(ChatGptAccount& account, const Json& response, bool refreshing) const {
    const auto accessToken = tokenMember(response, "access_token");
    const auto tokenType = tokenMember(response, "token_type");
    const auto expiresIn = response.find("expires_in");
    if (!accessToken || !isSendableToken(*accessToken) || !tokenType ||
        tokenType->toLower() != QLatin1String("bearer") || expiresIn == response.end() || !expiresIn->is_number())
        throw badTokens();
    const double seconds = expiresIn->get<double>();
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) throw badTokens();

    std::optional<QString> refreshToken = refreshing ? account.refreshToken : std::nullopt;
    const auto refresh = response.find("refresh_token");
    // A new refresh token replaces the old one; null counts as absent.
    if (refresh != response.end() && !refresh->is_null()) {
        if (!refresh->is_string() || !isSendableToken(jsonString(*refresh))) throw badTokens();
        refreshToken = jsonString(*refresh);
    }

    QStringList scopes = account.scopes;
    const auto scope = response.find("scope");
    // A sign-in response without a scope leaves the list empty, so hasPlan is false. A scope that
    // is present but not a string, null included, is refused in both cases.
    if (!(refreshing && scope == response.end())) {
        if (scope != response.end() && !scope->is_string()) throw badTokens();
        scopes.clear();
        if (scope != response.end())
            for (const QString& piece : jsonString(*scope).split(u' ', Qt::SkipEmptyParts))
                if (!scopes.contains(piece)) scopes.append(piece);
    }

    // Cut to the limit before the conversion, as a huge double would not fit qint64. 3600.9
    // becomes 3600, and 0.5 becomes 0, a token that is due for refresh at once.
    const qint64 lifetime = qint64(std::floor(std::min(seconds, double(kMaxTokenLifetimeSeconds))));
    account.accessToken = *accessToken;
    account.refreshToken = refreshToken;
    account.expiresAt = UtcTime::fromMicros(UtcTime::now().micros() + lifetime * 1'000'000);
    account.scopes = scopes;
}

// ---- tokens ----

AsyncTask<void> ChatGptAuth::ensureTokenTask() {
    const ChatGptAccount* current = book_->active();
    if (!current || !current->accessToken || !current->hasPlan()) throw planNotApproved();
    if (current->expiresAt.micros() > UtcTime::now().micros() + kRefreshMarginMicros) co_return;
    if (!refreshInFlight_) {
        QFuture<void> refresh = refreshTask(current->clientId);
        // Only a refresh still running is shared. One that ended within the call has already run
        // its Ending, so storing it would leave a finished future that nothing clears.
        if (!refresh.isFinished()) refreshInFlight_ = refresh;
        co_await refresh;
    } else {
        // Waits on a copy, because the refresh resets refreshInFlight_ when it ends.
        co_await QFuture<void>(*refreshInFlight_);
    }
    // Looked up again, since the book may have changed during the wait and the refresh may have
    // brought a shorter scope list.
    const ChatGptAccount* after = book_->active();
    if (!after || !after->hasPlan()) throw FormatError(QStringLiteral("Koristenje ChatGPT plana više nije odobreno."));
}

// The client id is taken by value: the coroutine keeps its own copy, while the caller's string
// lives in an account that may go away during the waits.
AsyncTask<void> ChatGptAuth::refreshTask(QString clientId) {
    struct Ending {
        ChatGptAuth* auth;
        // Runs on success and on a throw alike, so a failed refresh does not block the next one.
        ~Ending() { auth->refreshInFlight_.reset(); }
    } ending{this};
    try {
        ChatGptAccount* refreshed = book_->account(clientId);
        // Thrown inside the try, so refreshFailed_ hears of a missing refresh token as well.
        if (!refreshed || !refreshed->refreshToken) throw FormatError(QStringLiteral("Ponovno poveži ChatGPT račun."));
        const int noted = epoch_;
        const ChatGptBody form{FormFields{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("client_id"), clientId},
                                          {QStringLiteral("refresh_token"), *refreshed->refreshToken},
                                          {QStringLiteral("resource"), settings_.apiBase()}},
                               std::nullopt};
        const Json response = co_await epochChecked(
            transport_->json(settings_.authUrl(QStringLiteral("/api/accounts/oauth/token")), std::nullopt, form)
                .future(),
            epoch_, noted, abortedSignInStep());
        // The earlier pointer may be stale after the wait. An account no longer in the book ends
        // the refresh instead of being added again.
        refreshed = book_->account(clientId);
        if (!refreshed) throw signInAborted();
        ChatGptAccount updated = *refreshed;
        takeTokens(updated, response, true);
        *refreshed = updated;
        // Saved at once, as the server may have replaced the refresh token and the stored one
        // would then be out of date.
        co_await book_->save();
    } catch (...) {
        // Also called when the refresh was cancelled or the save failed; the error then goes on to
        // the callers waiting in ensureToken.
        if (refreshFailed_) refreshFailed_();
        throw;
    }
}

// ---- revocation ----

AsyncTask<bool> ChatGptAuth::revokeTask() {
    const int noted = epoch_;
    const ChatGptAccount* current = book_->active();
    // With no refresh token there is nothing to revoke, which counts as success.
    if (!current || !current->refreshToken) co_return true;
    // Copied, because the account may change or vanish from the book during the waits.
    const QString clientId = current->clientId;
    const QString refreshToken = *current->refreshToken;
    bool revoked = false;
    try {
        const Json discovery =
            co_await transport_->json(settings_.authUrl(QStringLiteral("/.well-known/openid-configuration")));
        const auto address = tokenMember(discovery, "revocation_endpoint");
        const QUrl endpoint(address.value_or(QString()), QUrl::StrictMode);
        // Only the authorization server itself, exactly as configured, may receive the token.
        if (address && endpoint.isValid() && isOnOrigin(endpoint, settings_.authOrigin)) {
            // Two tries at most, the second after the configured pause. A cancel ends the loop,
            // and the epoch is compared again after the pause so that no request starts once it
            // has passed.
            for (int attempt = 0; attempt < 2 && !revoked && epoch_ == noted; ++attempt) {
                if (attempt > 0) co_await delayFor(transport_->limits().revocationRetry);
                if (epoch_ != noted) break;
                const ChatGptBody form{FormFields{{QStringLiteral("token"), refreshToken},
                                                  {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")},
                                                  {QStringLiteral("client_id"), clientId}},
                                       std::nullopt};
                try {
                    co_await transport_->json(endpoint, std::nullopt, form);
                    // Reached when the request did not throw; the content of the answer is not
                    // looked at.
                    revoked = true;
                } catch (...) {
                }
            }
        }
    } catch (...) {
    }
    // False covers a failed discovery, an endpoint off the configured origin, two failed tries and
    // a cancel; these failures do not reach the caller as exceptions. The book is left untouched,
    // so dropping the tokens is a separate step.
    co_return revoked;
}
