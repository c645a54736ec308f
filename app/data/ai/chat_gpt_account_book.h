#pragma once

#include "data/async/async_task.h"
#include "data/ai/chat_gpt_account.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ChatGptVault;

// The user's ChatGPT accounts as the vault keeps them in its one entry: the id of this app's
// installation, the active account and every account with its tokens. Changes stay in memory
// until `save`. UI thread only.
class ChatGptAccountBook {
public:
    explicit ChatGptAccountBook(std::unique_ptr<ChatGptVault> vault);
    ~ChatGptAccountBook();
    ChatGptAccountBook(const ChatGptAccountBook&) = delete;
    ChatGptAccountBook& operator=(const ChatGptAccountBook&) = delete;

    // Reads the entry once and stores it back with a host id; later calls change nothing. An entry
    // that cannot be read gives way to an empty book, which is stored before the failure says so.
    QFuture<void> load();
    // Replaces the stored entry with the book as it is now.
    QFuture<void> save();

    bool isLoaded() const { return loaded_; }
    const std::optional<QString>& hostId() const { return hostId_; }
    const std::optional<QString>& activeId() const { return activeId_; }
    const QList<ChatGptAccount>& accounts() const { return accounts_; }
    const ChatGptAccount* active() const;
    ChatGptAccount* account(const QString& clientId);

    // Makes `account` the active one, at the end of the list in place of an earlier account of
    // its client.
    void put(const ChatGptAccount& account);
    // Makes the account of `clientId` the active one; none is active when there is no such account.
    void select(const QString& clientId);
    // The active account stays in the list without any token.
    void dropActiveTokens();

private:
    AsyncTask<void> loadTask();
    QByteArray encode() const;

    std::unique_ptr<ChatGptVault> vault_;
    std::optional<QString> hostId_;
    std::optional<QString> activeId_;
    QList<ChatGptAccount> accounts_;
    bool loaded_ = false;
};
