/*
 * Keeps the ChatGPT accounts in memory and moves them to and from the vault as one JSON text. load
 * has to come first, since it replaces the book's contents with the stored ones and makes sure
 * there is a host id; after that, put, select and dropActiveTokens change only memory, and save
 * writes the whole book. The active account is held as a client id and looked up on each use, so
 * it survives changes to the list.
 */
#include "data/ai/chat_gpt_account_book.h"

#include "data/ai/chat_gpt_vault.h"
#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"

namespace {

FormatError unreadableEntry() {
    return FormatError(QStringLiteral("Spremljenu prijavu nije moguće pročitati. Ručni prijenos je dostupan."));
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

// Gives the whole entry or nothing: a single unreadable account rejects the others with it, and
// loadTask then starts an empty book.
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

}  // namespace

ChatGptAccountBook::ChatGptAccountBook(std::unique_ptr<ChatGptVault> vault) : vault_(std::move(vault)) {}

ChatGptAccountBook::~ChatGptAccountBook() = default;

const ChatGptAccount* ChatGptAccountBook::active() const {
    if (!activeId_) return nullptr;
    for (const ChatGptAccount& account : accounts_)
        if (account.clientId == *activeId_) return &account;
    return nullptr;
}

// The pointer leads into accounts_ and is good only until the list changes, so look the account up
// again after a put, a load or a co_await.
ChatGptAccount* ChatGptAccountBook::account(const QString& clientId) {
    for (ChatGptAccount& account : accounts_)
        if (account.clientId == clientId) return &account;
    return nullptr;
}

void ChatGptAccountBook::put(const ChatGptAccount& account) {
    // The old account goes before the new one is appended, which keeps client ids unique. The
    // argument must not refer to an element of accounts_, since that element would be removed
    // before it is copied.
    accounts_.removeIf([&](const ChatGptAccount& kept) { return kept.clientId == account.clientId; });
    accounts_.append(account);
    activeId_ = account.clientId;
}

void ChatGptAccountBook::select(const QString& clientId) {
    activeId_ = account(clientId) ? std::optional<QString>(clientId) : std::nullopt;
}

void ChatGptAccountBook::dropActiveTokens() {
    if (!activeId_) return;
    if (ChatGptAccount* signedOut = account(*activeId_)) {
        signedOut->accessToken.reset();
        signedOut->refreshToken.reset();
        // Without scopes hasPlan is false too, so ChatGptAuth::ensureToken refuses this account
        // until a new sign-in. Its client id and subject remain for that renewal.
        signedOut->scopes.clear();
    }
}

QByteArray ChatGptAccountBook::encode() const {
    Json accounts = Json::array();
    for (const ChatGptAccount& account : accounts_) accounts.push_back(account.toJson());
    Json entry = Json::object();
    entry["hostId"] = hostId_ ? Json(jsonUtf8(*hostId_)) : Json();
    entry["activeId"] = activeId_ ? Json(jsonUtf8(*activeId_)) : Json();
    entry["accounts"] = std::move(accounts);
    return compactJson(entry);
}

// The text is made before the write starts, so changes made while it runs need another save.
QFuture<void> ChatGptAccountBook::save() { return vault_->write(QString::fromUtf8(encode())); }

QFuture<void> ChatGptAccountBook::load() { return loadTask(); }

AsyncTask<void> ChatGptAccountBook::loadTask() {
    if (loaded_) co_return;
    const std::optional<QString> text = co_await vault_->read();
    if (loaded_) co_return;  // another caller finished first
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
    // A host id once stored is kept; a new one is made only for a first start, a damaged entry or
    // an entry without one.
    if (!hostId_) hostId_ = QStringLiteral("urn:uuid:") + newId();
    co_await save();
    // Set only after the save: if the write fails, loaded_ stays false and the next load reads the
    // vault again. After a damaged entry it is set before the throw, so later calls return
    // quietly.
    loaded_ = true;
    if (damaged) throw unreadableEntry();
}
