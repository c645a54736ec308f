#pragma once

#include "data/ai/chat_gpt_connection.h"
#include "data/ai/chat_gpt_vault.h"

#include "domain/json_read.h"
#include "support/fake_chat_gpt_service.h"
#include "support/future_outcome.h"
#include "support/memory_secure_store.h"

#include <gtest/gtest.h>

#include <memory>

// A connection on a fake service, a fake browser and a store in memory.
class ChatGptConnectionTest : public testing::Test {
protected:
    void SetUp() override { make(); }
    void TearDown() override {
        connection->cancel();
        pumpEvents();
    }

    void make(ChatGptLimits limits = {}) {
        if (connection) {
            connection->cancel();
            pumpEvents();
        }
        connection = std::make_unique<ChatGptConnection>(std::make_unique<SecureChatGptVault>(store), service.settings(),
                                                         browser.launcher(), std::move(limits));
    }

    QString entryText() const { return store.entries().value("skribbets.chatgpt.connection.v1"); }
    Json entry() const { return parseJsonText(entryText().toUtf8()); }

    void signIn() { ASSERT_EQ(failureOf(connection->signIn()), "(no error)"); }

    FakeChatGptService service;
    FakeBrowser browser{service};
    MemorySecureStore store;
    std::unique_ptr<ChatGptConnection> connection;
};

// Answers nothing and keeps the connection open; counts the requests that reached it.
inline LocalHttpServer::Handler hang(int* reached) {
    return [reached](QTcpSocket*) { ++*reached; };
}
