/*
 * Plays the application's part towards the host. `call` sends a request and returns at once with a
 * shared outcome that the reply callbacks fill in later, and `answered` pumps events until one of
 * them has run. Calls in the other direction reach `received` once `listen` has been set for their
 * channel. TMPDIR points into a private folder while a test runs, and `hostFiles` lists what the
 * host has left there.
 */
#pragma once

#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "support/pump_events.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "support/window_stand_in.h"

#include <functional>
#include <memory>
#include <vector>

// What the application heard back from one call.
struct CallOutcome {
    enum class Kind { Pending, Success, Error, NotImplemented };
    Kind kind = Kind::Pending;
    // Filled on success only; `code` and `message` are filled on error only.
    EncodableValue value;
    QString code;
    QString message;
    bool answered() const { return kind != Kind::Pending; }
};

// A call from the host to the application.
struct ReceivedCall {
    QString method;
    EncodableValue arguments;
};

// The application's end of the host's channels over a real messenger pair, and a private
// temporary folder for the host's files.
class MediaChannelFixture : public ::testing::Test {
protected:
    // TMPDIR belongs to the whole process, so derived fixtures run this before they make their
    // host objects.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        qputenv("TMPDIR", tmp_.path().toUtf8());
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    std::shared_ptr<CallOutcome> call(const QString& channelName, const QString& method,
                                      const EncodableValue& arguments = {}) {
        // Shared with the callbacks, so a reply that comes after the test gave up waiting still
        // has somewhere to write.
        auto outcome = std::make_shared<CallOutcome>();
        auto channel = std::make_shared<MethodChannel>(link_.appSide(), channelName);
        channels_.push_back(channel);
        channel->invokeMethod(method, arguments,
                              {[outcome](const EncodableValue& value) {
                                   outcome->kind = CallOutcome::Kind::Success;
                                   outcome->value = value;
                               },
                               [outcome](const ChannelError& error) {
                                   outcome->kind = CallOutcome::Kind::Error;
                                   outcome->code = error.code();
                                   outcome->message = error.messageText();
                               },
                               [outcome] { outcome->kind = CallOutcome::Kind::NotImplemented; }});
        return outcome;
    }

    // Calls from the host on `channelName` are kept in `received`.
    void listen(const QString& channelName) {
        auto channel = std::make_shared<MethodChannel>(link_.appSide(), channelName);
        channel->setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            received.push_back({call.method, call.arguments});
            result.success();
        });
        channels_.push_back(channel);
    }

    static bool answered(const std::shared_ptr<CallOutcome>& outcome, int timeoutMs = 60000) {
        return pumpUntil([&] { return outcome->answered(); }, timeoutMs);
    }

    QString hostFolder() const { return tmp_.path() + QStringLiteral("/skribbets-host-") + QString::number(::geteuid()); }
    QStringList hostFiles() const;

    // Members are destroyed from the last to the first: the channels go before `received`, which
    // their handlers fill, and before the link they talk through.
    QTemporaryDir tmp_;
    MessengerLink link_;
    WindowStandIn window_;
    std::vector<ReceivedCall> received;
    std::vector<std::shared_ptr<MethodChannel>> channels_;
};

// A folder that does not exist lists as empty too. Subfolders are not counted.
inline QStringList MediaChannelFixture::hostFiles() const {
    return QDir(hostFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
