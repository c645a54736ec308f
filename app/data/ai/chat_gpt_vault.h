#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class SecureStore;

// Where the ChatGPT connection keeps its one entry: read it (none when there is none) or replace
// it whole.
class ChatGptVault {
public:
    virtual ~ChatGptVault() = default;
    virtual QFuture<std::optional<QString>> read() = 0;
    virtual QFuture<void> write(const QString& text) = 0;
};

// The entry "skribbets.chatgpt.connection.v1" of the user's secure store.
class SecureChatGptVault : public ChatGptVault {
public:
    explicit SecureChatGptVault(SecureStore& store) : store_(store) {}

    QFuture<std::optional<QString>> read() override;
    QFuture<void> write(const QString& text) override;

private:
    SecureStore& store_;
};
