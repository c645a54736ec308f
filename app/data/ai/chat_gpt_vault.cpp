/*
 * Passes reads and writes to the secure store under one shared key, so both reach the same entry.
 */
#include "data/ai/chat_gpt_vault.h"

#include "data/ai/secure_store.h"

namespace {

QString entryKey() { return QStringLiteral("skribbets.chatgpt.connection.v1"); }

}  // namespace

QFuture<std::optional<QString>> SecureChatGptVault::read() { return store_.read(entryKey()); }

QFuture<void> SecureChatGptVault::write(const QString& text) { return store_.write(entryKey(), text); }
