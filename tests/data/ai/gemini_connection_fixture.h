#pragma once

#include "data/ai/gemini_connection.h"
#include "data/ai/gemini_service_exception.h"

#include "domain/json_read.h"
#include "support/fake_chat_gpt_service.h"
#include "support/fake_gemini_service.h"
#include "support/error_of.h"
#include "support/future_outcome.h"

#include <gtest/gtest.h>

#include <memory>

// A Gemini connection on a fake Google service and a fake browser, counting its notifications.
class GeminiConnectionTest : public testing::Test {
protected:
    void SetUp() override { make(); }
    void TearDown() override {
        connection->cancel();
        pumpEvents();
    }

    void make(GeminiLimits limits = {}) {
        if (connection) {
            connection->cancel();
            pumpEvents();
        }
        connection = makeGeminiConnection(service, browser, std::move(limits));
        notifications = 0;
        QObject::connect(connection.get(), &GeminiConnection::changed, [this] { ++notifications; });
    }

    void signIn() { ASSERT_EQ(failureOf(connection->signIn()), "(no error)"); }

    FakeGeminiService service;
    FakeGoogleBrowser browser{service};
    std::unique_ptr<GeminiConnection> connection;
    int notifications = 0;
};

// Answers nothing and keeps the connection open; counts the requests that reached it.
inline LocalHttpServer::Handler hangGoogle(int* reached) {
    return [reached](QTcpSocket*) { ++*reached; };
}

inline QStringList namesOf(const FormFields& fields) {
    QStringList names;
    for (const auto& field : fields) names << field.first;
    return names;
}
