#include "data/ai/chat_gpt_connection.h"

#include "data/ai/chat_gpt_callback.h"
#include "data/ai/chat_gpt_failure.h"
#include "data/ai/chat_gpt_response_reader.h"
#include "data/ai/chat_gpt_vault.h"
#include "data/ai/id_token.h"
#include "data/ai/keychain_secure_store.h"
#include "data/ai/pkce.h"
#include "data/ai/server_sent_events.h"
#include "data/network_error.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"

#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const char kPlanScope[] = "chatgpt.tokens.use.direct";
// The longest access-token lifetime believed; a larger "expires_in" is cut to it.
constexpr qint64 kMaxTokenLifetimeSeconds = 365LL * 24 * 3600;
constexpr qint64 kRefreshMarginMicros = 60LL * 1'000'000;

FormatError aborted() { return FormatError(QStringLiteral("Radnja je prekinuta.")); }
FormatError badTokens() { return FormatError(QStringLiteral("Poslužitelj nije vratio valjanu prijavu.")); }
FormatError unreadableEntry() {
    return FormatError(QStringLiteral("Spremljenu prijavu nije moguće pročitati. Ručni prijenos je dostupan."));
}
FormatError noPlan() {
    return FormatError(
        QStringLiteral("Poveži račun s odobrenim korištenjem ChatGPT plana ili koristi ručni prijenos."));
}

auto abortedStep() {
    return [] { return aborted(); };
}

std::optional<QString> stringMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return jsonString(*it);
}

struct DecodedEntry {
    std::optional<QString> hostId;
    std::optional<QString> activeId;
    QList<ChatGptAccount> accounts;
};

// A string, null or absent; false for anything else.
bool optionalString(const Json& object, const char* name, std::optional<QString>& out) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = jsonString(*it);
    return true;
}

std::optional<DecodedEntry> decodeEntry(const QString& text) {
    Json json;
    try {
        json = parseJsonText(text.toUtf8());
    } catch (const FormatError&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    DecodedEntry entry;
    if (!optionalString(json, "hostId", entry.hostId) || !optionalString(json, "activeId", entry.activeId))
        return std::nullopt;
    const auto accounts = json.find("accounts");
    if (accounts == json.end() || !accounts->is_array()) return std::nullopt;
    for (const Json& item : *accounts) {
        auto account = ChatGptAccount::fromJson(item);
        if (!account) return std::nullopt;
        entry.accounts.append(std::move(*account));
    }
    return entry;
}

QUrl authorizeUrl(const ChatGptSettings& settings, const FormFields& query) {
    return QUrl::fromEncoded(settings.authUrl(QStringLiteral("/api/accounts/authorize")).toEncoded() + '?' +
                             formEncode(query));
}

ChatGptConnection::Launcher& sharedLauncher() {
    static ChatGptConnection::Launcher launcher;
    return launcher;
}

}  // namespace

ChatGptConnection::ChatGptConnection(std::unique_ptr<ChatGptVault> vault, ChatGptSettings settings, Launcher launcher,
                                     ChatGptLimits limits)
    : vault_(std::move(vault)), settings_(std::move(settings)), launcher_(std::move(launcher)),
      transport_(std::move(limits)),
      browser_(QStringLiteral("sign-in"), QStringLiteral("Preglednik nije moguće otvoriti.")) {}

ChatGptConnection::~ChatGptConnection() { cancel(); }

ChatGptConnection& ChatGptConnection::shared() {
    static KeychainSecureStore store(QStringLiteral(SKRIB_COMPANY_NAME));
    // Never destroyed: it lives as long as the application.
    static ChatGptConnection* connection = [] {
        ChatGptSettings settings = ChatGptSettings::fromBuild();
        const QString problem = settings.productionProblem();
        if (!problem.isEmpty()) throw std::logic_error("ChatGPT settings of this build: " + problem.toStdString());
        return new ChatGptConnection(std::make_unique<SecureChatGptVault>(store), settings, [](const QUrl& url) {
            if (!sharedLauncher()) return QtFuture::makeReadyFuture(false);
            return sharedLauncher()(url);
        });
    }();
    return *connection;
}

void ChatGptConnection::setSharedLauncher(Launcher launcher) { sharedLauncher() = std::move(launcher); }

const ChatGptAccount* ChatGptConnection::active() const {
    if (!activeId_) return nullptr;
    for (const ChatGptAccount& account : accounts_)
        if (account.clientId == *activeId_) return &account;
    return nullptr;
}

ChatGptAccount* ChatGptConnection::account(const QString& clientId) {
    for (ChatGptAccount& account : accounts_)
        if (account.clientId == clientId) return &account;
    return nullptr;
}

bool ChatGptConnection::canGenerate() const {
    const ChatGptAccount* account = active();
    return account && account->hasPlan() && account->accessToken && !models_.isEmpty();
}

void ChatGptConnection::cancel() {
    ++epoch_;
    browser_.cancel();
    transport_.cancel();
}

QByteArray ChatGptConnection::encodeEntry() const {
    Json accounts = Json::array();
    for (const ChatGptAccount& account : accounts_) accounts.push_back(account.toJson());
    Json entry = Json::object();
    entry["hostId"] = hostId_ ? Json(jsonUtf8(*hostId_)) : Json();
    entry["activeId"] = activeId_ ? Json(jsonUtf8(*activeId_)) : Json();
    entry["accounts"] = std::move(accounts);
    return compactJson(entry);
}

QFuture<void> ChatGptConnection::save() { return vault_->write(QString::fromUtf8(encodeEntry())); }

// ---- loading ----

QFuture<void> ChatGptConnection::initialize() { return initializeTask(); }

AsyncTask<void> ChatGptConnection::initializeTask() {
    if (initialized_) co_return;
    const std::optional<QString> text = co_await vault_->read();
    if (initialized_) co_return;  // another caller finished first
    bool damaged = false;
    if (text) {
        if (auto entry = decodeEntry(*text)) {
            hostId_ = entry->hostId;
            activeId_ = entry->activeId;
            accounts_ = std::move(entry->accounts);
        } else {
            // An entry that cannot be read would refuse every later sign-in: start afresh, and
            // say so this once.
            damaged = true;
            hostId_.reset();
            activeId_.reset();
            accounts_.clear();
        }
    }
    if (!hostId_) hostId_ = QStringLiteral("urn:uuid:") + newId();
    co_await save();
    initialized_ = true;
    if (damaged) throw unreadableEntry();
}

// ---- sign-in ----

QFuture<void> ChatGptConnection::signIn(bool newAccount) { return signInTask(newAccount); }

AsyncTask<void> ChatGptConnection::signInTask(bool newAccount) {
    co_await initialize();
    const int noted = epoch_;

    std::optional<QString> renewedClientId, renewedSubject;
    if (!newAccount) {
        if (const ChatGptAccount* renewed = active()) {
            renewedClientId = renewed->clientId;
            renewedSubject = renewed->subject;
        }
    }
    const QString state = oauthRandom();
    const QString nonce = oauthRandom();
    const QString verifier = oauthRandom();

    LoopbackSignIn::Attempt<QByteArray> attempt = browser_.begin<QByteArray>(transport_.limits().callbackWait);
    const QString redirectUri = attempt.redirect().toString(QUrl::FullyEncoded);
    attempt.serve([state](const LoopbackRequest& request, LoopbackCallbackWait<QByteArray>* open) {
        return answerChatGptCallback(request, state,
                                     [open](const QByteArray& target) { return open && open->end(target); });
    });

    FormFields query{{QStringLiteral("client_id"), renewedClientId.value_or(settings_.registrationClientId)}};
    if (!renewedClientId) query.append({QStringLiteral("agent_name_hint"), QStringLiteral("Veltrimo")});
    query.append({QStringLiteral("ext_agent_host_id"), hostId_.value_or(QString())});
    query.append({QStringLiteral("response_type"), QStringLiteral("code")});
    query.append({QStringLiteral("redirect_uri"), redirectUri});
    query.append({QStringLiteral("scope"),
                  QStringLiteral("openid profile email offline_access resource.invoke chatgpt.tokens.use.direct")});
    query.append({QStringLiteral("resource"), settings_.apiBase()});
    query.append({QStringLiteral("state"), state});
    query.append({QStringLiteral("nonce"), nonce});
    query.append({QStringLiteral("code_challenge_method"), QStringLiteral("S256")});
    query.append({QStringLiteral("code_challenge"), pkceChallenge(verifier)});

    attempt.launch(launcher_, authorizeUrl(settings_, query));

    const QByteArray target = co_await attempt.callback();
    if (epoch_ != noted) throw aborted();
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
    const Json tokens = co_await epochChecked(
        transport_.json(settings_.authUrl(QStringLiteral("/api/accounts/oauth/token")), std::nullopt, exchange).future(),
        epoch_, noted, abortedStep());
    const Json keySet = co_await epochChecked(
        transport_.json(settings_.authUrl(QStringLiteral("/.well-known/jwks.json"))).future(), epoch_, noted,
        abortedStep());

    const auto idToken = stringMember(tokens, "id_token");
    if (!idToken)
        throw FormatError(QStringLiteral("Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni prijavu."));
    const Json claims = validateChatGptIdToken(
        *idToken, keySet,
        IdTokenExpectation{callback.clientId, settings_.authOrigin, nonce, renewedSubject,
                           UtcTime::now().millis() / 1000});
    if (epoch_ != noted) throw aborted();

    ChatGptAccount account;
    account.clientId = callback.clientId;
    account.subject = *stringMember(claims, "sub");
    const auto email = stringMember(claims, "email");
    account.label = email ? *email : QStringLiteral("ChatGPT račun %1").arg(accounts_.size() + 1);
    account.expiresAt = UtcTime::now();
    takeTokens(account, tokens, false);

    accounts_.removeIf([&](const ChatGptAccount& kept) { return kept.clientId == account.clientId; });
    accounts_.append(account);
    activeId_ = account.clientId;
    models_.clear();
    co_await save();
    emit changed();
    if (account.hasPlan()) co_await checkAvailability();
}

void ChatGptConnection::takeTokens(ChatGptAccount& account, const Json& response, bool refreshing) const {
    const auto accessToken = stringMember(response, "access_token");
    const auto tokenType = stringMember(response, "token_type");
    const auto expiresIn = response.find("expires_in");
    if (!accessToken || !isSendableToken(*accessToken) || !tokenType ||
        tokenType->toLower() != QLatin1String("bearer") || expiresIn == response.end() || !expiresIn->is_number())
        throw badTokens();
    const double seconds = expiresIn->get<double>();
    if (!(seconds > 0)) throw badTokens();

    std::optional<QString> refreshToken = refreshing ? account.refreshToken : std::nullopt;
    const auto refresh = response.find("refresh_token");
    if (refresh != response.end() && !refresh->is_null()) {
        if (!refresh->is_string() || !isSendableToken(jsonString(*refresh))) throw badTokens();
        refreshToken = jsonString(*refresh);
    }

    QStringList scopes = account.scopes;
    const auto scope = response.find("scope");
    if (!(refreshing && scope == response.end())) {
        if (scope != response.end() && !scope->is_string()) throw badTokens();
        scopes.clear();
        if (scope != response.end())
            for (const QString& piece : jsonString(*scope).split(u' ', Qt::SkipEmptyParts))
                if (!scopes.contains(piece)) scopes.append(piece);
    }

    const qint64 lifetime = qint64(std::floor(std::min(seconds, double(kMaxTokenLifetimeSeconds))));
    account.accessToken = *accessToken;
    account.refreshToken = refreshToken;
    account.expiresAt = UtcTime::fromMicros(UtcTime::now().micros() + lifetime * 1'000'000);
    account.scopes = scopes;
}

// ---- tokens ----

QFuture<void> ChatGptConnection::ensureToken() { return ensureTokenTask(); }

AsyncTask<void> ChatGptConnection::ensureTokenTask() {
    const ChatGptAccount* current = active();
    if (!current || !current->accessToken || !current->hasPlan()) throw noPlan();
    if (current->expiresAt.micros() > UtcTime::now().micros() + kRefreshMarginMicros) co_return;
    if (!refreshInFlight_) {
        QFuture<void> refresh = refreshTask(current->clientId);
        if (!refresh.isFinished()) refreshInFlight_ = refresh;
        co_await refresh;
    } else {
        co_await QFuture<void>(*refreshInFlight_);
    }
    const ChatGptAccount* after = active();
    if (!after || !after->hasPlan())
        throw FormatError(QStringLiteral("Koristenje ChatGPT plana više nije odobreno."));
}

AsyncTask<void> ChatGptConnection::refreshTask(QString clientId) {
    struct Ending {
        ChatGptConnection* connection;
        ~Ending() { connection->refreshInFlight_.reset(); }
    } ending{this};
    try {
        ChatGptAccount* refreshed = account(clientId);
        if (!refreshed || !refreshed->refreshToken) throw FormatError(QStringLiteral("Ponovno poveži ChatGPT račun."));
        const int noted = epoch_;
        const ChatGptBody form{FormFields{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("client_id"), clientId},
                                          {QStringLiteral("refresh_token"), *refreshed->refreshToken},
                                          {QStringLiteral("resource"), settings_.apiBase()}},
                               std::nullopt};
        const Json response = co_await epochChecked(
            transport_.json(settings_.authUrl(QStringLiteral("/api/accounts/oauth/token")), std::nullopt, form).future(),
            epoch_, noted, abortedStep());
        refreshed = account(clientId);
        if (!refreshed) throw aborted();
        ChatGptAccount updated = *refreshed;
        takeTokens(updated, response, true);
        *refreshed = updated;
        co_await save();
    } catch (...) {
        models_.clear();
        emit changed();
        throw;
    }
}

// ---- switching and signing out ----

QFuture<void> ChatGptConnection::selectAccount(const QString& clientId) { return selectAccountTask(clientId); }

AsyncTask<void> ChatGptConnection::selectAccountTask(QString clientId) {
    cancel();
    models_.clear();
    activeId_ = account(clientId) ? std::optional<QString>(clientId) : std::nullopt;
    co_await save();
    emit changed();
}

QFuture<bool> ChatGptConnection::signOut() { return signOutTask(); }

AsyncTask<bool> ChatGptConnection::signOutTask() {
    cancel();
    models_.clear();
    const int noted = epoch_;
    bool revoked = true;
    const ChatGptAccount* current = active();
    if (current && current->refreshToken) {
        const QString clientId = current->clientId;
        const QString refreshToken = *current->refreshToken;
        revoked = false;
        try {
            const Json discovery =
                co_await transport_.json(settings_.authUrl(QStringLiteral("/.well-known/openid-configuration")));
            const auto address = stringMember(discovery, "revocation_endpoint");
            const QUrl endpoint(address.value_or(QString()), QUrl::StrictMode);
            // Only the authorization server itself, exactly as configured, may receive the token.
            if (address && endpoint.isValid() && isOnOrigin(endpoint, settings_.authOrigin)) {
                for (int attempt = 0; attempt < 2 && !revoked && epoch_ == noted; ++attempt) {
                    if (attempt > 0) co_await delayFor(transport_.limits().revocationRetry);
                    if (epoch_ != noted) break;
                    const ChatGptBody form{FormFields{{QStringLiteral("token"), refreshToken},
                                                      {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")},
                                                      {QStringLiteral("client_id"), clientId}},
                                           std::nullopt};
                    try {
                        co_await transport_.json(endpoint, std::nullopt, form);
                        revoked = true;
                    } catch (...) {
                    }
                }
            }
        } catch (...) {
        }
    }
    // The tokens go whatever the revocation gave, a cancel included.
    if (activeId_) {
        if (ChatGptAccount* signedOut = account(*activeId_)) {
            signedOut->accessToken.reset();
            signedOut->refreshToken.reset();
            signedOut->scopes.clear();
        }
    }
    co_await save();
    emit changed();
    if (epoch_ != noted) throw aborted();
    co_return revoked;
}

// ---- models and generation ----

QFuture<void> ChatGptConnection::checkAvailability() { return checkAvailabilityTask(); }

AsyncTask<void> ChatGptConnection::checkAvailabilityTask() {
    const int noted = epoch_;
    models_.clear();
    emit changed();
    co_await ensureToken();
    if (epoch_ != noted) throw aborted();
    const ChatGptAccount* current = active();
    if (!current || !current->accessToken) throw noPlan();
    const Json reply = co_await epochChecked(
        transport_.json(settings_.apiUrl(QStringLiteral("/v1/models")), *current->accessToken).future(), epoch_, noted,
        abortedStep());
    const auto list = reply.find("models");
    if (list == reply.end() || !list->is_array())
        throw FormatError(QStringLiteral("Račun nije vratio podrzani popis modela. Koristi ručni prijenos."));
    QList<ChatGptModel> models;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto visibility = stringMember(entry, "visibility");
        const auto slug = stringMember(entry, "slug");
        const auto displayName = stringMember(entry, "display_name");
        if (visibility == QLatin1String("list") && slug && displayName) models.append({*slug, *displayName});
    }
    models_ = models;
    emit changed();
    if (models_.isEmpty())
        throw FormatError(QStringLiteral("Za ovaj račun nema dostupnog modela. Koristi ručni prijenos."));
}

QFuture<QString> ChatGptConnection::generate(const QString& input, const QString& instructions, const QString& model) {
    return generateTask(input, instructions, model);
}

AsyncTask<QString> ChatGptConnection::generateTask(QString input, QString instructions, QString model) {
    const bool known = std::any_of(models_.begin(), models_.end(), [&](const ChatGptModel& m) { return m.slug == model; });
    if (!canGenerate() || !known)
        throw FormatError(QStringLiteral("Najprije provjeri dostupnost računa i odaberi model."));
    const int noted = epoch_;
    co_await ensureToken();
    if (epoch_ != noted) throw aborted();

    Json message = Json::object();
    message["role"] = "user";
    message["content"] = jsonUtf8(input);
    Json body = Json::object();
    body["model"] = jsonUtf8(model);
    body["instructions"] = jsonUtf8(instructions);
    body["input"] = Json::array({message});
    body["store"] = false;
    body["stream"] = true;

    // The whole generation has its limit; when it runs out the connection is cancelled, which
    // closes the stream, and this sentence is the one the user sees.
    bool overdue = false;
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, this, [this, &overdue] {
        overdue = true;
        cancel();
    });
    overall.start(transport_.limits().generation);

    QString reply;
    try {
        reply = co_await streamReply(*active()->accessToken, std::move(body));
    } catch (...) {
        if (overdue) throw FormatError(QStringLiteral("Generiranje traje predugo. Pokušaj s kraćim poglavljem."));
        if (epoch_ != noted) throw aborted();
        throw;
    }
    overall.stop();
    if (overdue) throw FormatError(QStringLiteral("Generiranje traje predugo. Pokušaj s kraćim poglavljem."));
    if (epoch_ != noted) throw aborted();
    co_return reply;
}

AsyncTask<QString> ChatGptConnection::streamReply(QString accessToken, Json body) {
    ScopedHttpExchange exchange = transport_.request(settings_.apiUrl(QStringLiteral("/v1/responses")), accessToken,
                                                     ChatGptBody{std::nullopt, std::move(body)}, transport_.limits().stream);
    const int status = co_await exchange->status();
    // Any other status fails by itself; its body is not read.
    if (status != 200) throw chatGptFailure(status, Json());
    ChatGptResponseReader reader;
    Utf8LineSplitter lines([&reader](const QString& line) { reader.line(line); });
    exchange->setChunkHandler([&lines](const QByteArray& chunk) { lines.feed(chunk); });
    co_await exchange->finished();
    exchange.reset();
    lines.finish();
    co_return reader.finish();
}
