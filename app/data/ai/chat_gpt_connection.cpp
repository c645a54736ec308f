/*
 * Runs the account, model and generation steps as coroutines over the account book, the auth and
 * the transport. They share the model list and an epoch: cancel raises the epoch, and a step that
 * waits on the service compares it with the number noted earlier and gives up as aborted when it
 * has moved. A generation needs a filled model list, so checkAvailability has to succeed first.
 * Signing in, switching, signing out and a failed token refresh empty that list.
 */
#include "data/ai/chat_gpt_connection.h"

#include "data/ai/chat_gpt_failure.h"
#include "data/ai/chat_gpt_response_reader.h"
#include "data/ai/chat_gpt_vault.h"
#include "data/ai/keychain_secure_store.h"
#include "data/net/server_sent_events.h"
#include "domain/format_error.h"
#include "domain/json_read.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

FormatError aborted() { return FormatError(QStringLiteral("Radnja je prekinuta.")); }
FormatError noPlan() {
    return FormatError(
        QStringLiteral("Poveži račun s odobrenim korištenjem ChatGPT plana ili koristi ručni prijenos."));
}

auto abortedStep() {
    return [] { return aborted(); };
}

// Being local to the function, the launcher is built at its first use, whatever order the statics
// of other files are built in. It is empty until set.
ChatGptConnection::Launcher& sharedLauncher() {
    static ChatGptConnection::Launcher launcher;
    return launcher;
}

}  // namespace

// `auth_` takes references to `book_` and `transport_`, so those two must stay declared before it.
// The callback touches `models_`, which is built after `auth_`, so it must not run during
// construction.
ChatGptConnection::ChatGptConnection(std::unique_ptr<ChatGptVault> vault, ChatGptSettings settings, Launcher launcher,
                                     ChatGptLimits limits)
    : book_(std::move(vault)), transport_(std::move(limits)),
      auth_(book_, transport_, std::move(settings), std::move(launcher), [this] {
          models_.clear();
          emit changed();
      }) {}

ChatGptConnection::~ChatGptConnection() { cancel(); }

ChatGptConnection& ChatGptConnection::shared() {
    static KeychainSecureStore store(QStringLiteral(SKRIB_COMPANY_NAME));
    // Never destroyed: it lives as long as the application.
    static ChatGptConnection* connection = [] {
        // A throw in here leaves the static unset, so the next call of shared() tries again and
        // raises again instead of giving a null connection.
        ChatGptSettings settings = ChatGptSettings::fromBuild();
        const QString problem = settings.productionProblem();
        if (!problem.isEmpty()) throw std::logic_error("ChatGPT settings of this build: " + problem.toStdString());
        // The launcher is looked up at each opening instead of being captured, so one set after
        // the first call of shared() still takes effect.
        return new ChatGptConnection(std::make_unique<SecureChatGptVault>(store), settings, [](const QUrl& url) {
            if (!sharedLauncher()) return QtFuture::makeReadyFuture(false);
            return sharedLauncher()(url);
        });
    }();
    return *connection;
}

void ChatGptConnection::setSharedLauncher(Launcher launcher) { sharedLauncher() = std::move(launcher); }

bool ChatGptConnection::canGenerate() const {
    const ChatGptAccount* account = active();
    return account && account->hasPlan() && account->accessToken && !models_.isEmpty();
}

void ChatGptConnection::cancel() {
    // The epoch rises before anything is closed, so a step that resumes during the closing already
    // sees the new number.
    ++epoch_;
    auth_.cancel();
    transport_.cancel();
}

// ---- sign-in ----

QFuture<void> ChatGptConnection::signIn(bool newAccount) { return signInTask(newAccount); }

AsyncTask<void> ChatGptConnection::signInTask(bool newAccount) {
    co_await initialize();
    const int noted = epoch_;
    const ChatGptAccount account = co_await auth_.signIn(newAccount);
    // An account from a sign-in that was cancelled meanwhile must not reach the book.
    if (epoch_ != noted) throw aborted();
    book_.put(account);
    models_.clear();
    co_await book_.save();
    emit changed();
    // The account is saved by now, so a failure of the model list reaches the caller with the
    // account already stored.
    if (account.hasPlan()) co_await checkAvailability();
}

// ---- switching and signing out ----

QFuture<void> ChatGptConnection::selectAccount(const QString& clientId) { return selectAccountTask(clientId); }

AsyncTask<void> ChatGptConnection::selectAccountTask(QString clientId) {
    cancel();
    // The models belong to the account being left; keeping them would let canGenerate pass for the
    // new one with a list it never gave.
    models_.clear();
    book_.select(clientId);
    co_await book_.save();
    emit changed();
}

QFuture<bool> ChatGptConnection::signOut() { return signOutTask(); }

AsyncTask<bool> ChatGptConnection::signOutTask() {
    cancel();
    models_.clear();
    // Noted after this step's own cancel, which would otherwise count against it: from epoch 4 the
    // cancel makes 5, and only a later one, giving 6, raises at the end.
    const int noted = epoch_;
    const bool revoked = co_await auth_.revoke();
    // The tokens go whatever the revocation gave, a cancel included.
    book_.dropActiveTokens();
    co_await book_.save();
    emit changed();
    if (epoch_ != noted) throw aborted();
    co_return revoked;
}

// ---- models and generation ----

QFuture<void> ChatGptConnection::checkAvailability() { return checkAvailabilityTask(); }

AsyncTask<void> ChatGptConnection::checkAvailabilityTask() {
    const int noted = epoch_;
    // Emptied before the first wait, so canGenerate is false until the new list is in, and stays
    // false if a request fails.
    models_.clear();
    emit changed();
    co_await ensureToken();
    if (epoch_ != noted) throw aborted();
    // Read after the wait, since the refresh can change the account and its token.
    const ChatGptAccount* current = active();
    if (!current || !current->accessToken) throw noPlan();
    const Json reply = co_await epochChecked(
        transport_.json(auth_.settings().apiUrl(QStringLiteral("/v1/models")), *current->accessToken).future(), epoch_,
        noted, abortedStep());
    const auto list = reply.find("models");
    if (list == reply.end() || !list->is_array())
        throw FormatError(QStringLiteral("Račun nije vratio podrzani popis modela. Koristi ručni prijenos."));
    QList<ChatGptModel> models;
    for (const Json& entry : *list) {
        // Entries that are malformed or not marked "list" are skipped one by one, so a single odd
        // entry does not cost the others.
        if (!entry.is_object()) continue;
        const auto visibility = stringMember(entry, "visibility");
        const auto slug = stringMember(entry, "slug");
        const auto displayName = stringMember(entry, "display_name");
        if (visibility == QLatin1String("list") && slug && displayName) models.append({*slug, *displayName});
    }
    // Stored and announced before the empty check, so the chooser also learns of an empty list.
    models_ = models;
    emit changed();
    if (models_.isEmpty())
        throw FormatError(QStringLiteral("Za ovaj račun nema dostupnog modela. Koristi ručni prijenos."));
}

QFuture<QString> ChatGptConnection::generate(const QString& input, const QString& instructions, const QString& model) {
    return generateTask(input, instructions, model);
}

// The parameters are taken by value because the coroutine runs on after generate() has returned,
// when references to the caller's strings could be dangling.
AsyncTask<QString> ChatGptConnection::generateTask(QString input, QString instructions, QString model) {
    const bool known =
        std::any_of(models_.begin(), models_.end(), [&](const ChatGptModel& m) { return m.slug == model; });
    if (!canGenerate() || !known)
        throw FormatError(QStringLiteral("Najprije provjeri dostupnost računa i odaberi model."));
    // From here each wait is followed by a check of this number, so a reply that arrives after a
    // cancel is dropped.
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
    // The clock starts after the token refresh, so the default 240'000 ms (4 minutes) covers the
    // streamed reply alone.
    overall.start(transport_.limits().generation);

    QString reply;
    try {
        reply = co_await streamReply(*active()->accessToken, std::move(body));
    } catch (...) {
        // `overdue` has to be tested first: the timeout also calls cancel(), which raises the
        // epoch, and the user would otherwise read that the action was aborted.
        if (overdue) throw FormatError(QStringLiteral("Generiranje traje predugo. Pokušaj s kraćim poglavljem."));
        if (epoch_ != noted) throw aborted();
        throw;
    }
    overall.stop();
    // The same checks again, for a stream that ended without raising although the limit or a
    // cancel struck meanwhile.
    if (overdue) throw FormatError(QStringLiteral("Generiranje traje predugo. Pokušaj s kraćim poglavljem."));
    if (epoch_ != noted) throw aborted();
    co_return reply;
}

// Feeds the body to the reader line by line as it arrives. What the line handler raises is the
// reader's failure; the text is given only after the reader's final checks.
AsyncTask<QString> ChatGptConnection::streamReply(QString accessToken, Json body) {
    ScopedHttpExchange exchange =
        transport_.request(auth_.settings().apiUrl(QStringLiteral("/v1/responses")), accessToken,
                           ChatGptBody{std::nullopt, std::move(body)}, transport_.limits().stream);
    const int status = co_await exchange->status();
    // Any other status fails by itself; its body is not read.
    if (status != 200) throw chatGptFailure(status, Json());
    ChatGptResponseReader reader;
    Utf8LineSplitter lines([&reader](const QString& line) { reader.line(line); });
    exchange->setChunkHandler([&lines](const QByteArray& chunk) { lines.feed(chunk); });
    co_await exchange->finished();
    // The exchange goes first, as its handler refers to `lines`. Then `lines` is finished before
    // `reader`, so that a last line still reaches the reader ahead of its closing checks.
    exchange.reset();
    lines.finish();
    co_return reader.finish();
}
