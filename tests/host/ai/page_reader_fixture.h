#pragma once

#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "page_reader_service.h"
#include "support/pump_events.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/window_stand_in.h"

#include <memory>

// The application's end of "skribbets/book_import" against the real page reader.
class PageReaderFixture : public ::testing::Test {
protected:
    struct Answer {
        bool arrived = false;
        QString outcome;  // "success", "error <code> <message>" or "not implemented"
        EncodableValue value;
        int progressBefore = 0;  // progress calls seen before the answer
    };

    // The window and link precede the service because its constructor uses both; reverse
    // destruction order also keeps them alive longer than it.
    WindowStandIn window;
    MessengerLink link;
    std::unique_ptr<PageReaderService> service = std::make_unique<PageReaderService>(link.hostSide(), &window);
    MethodChannel app{link.appSide(), "skribbets/book_import"};
    QList<std::pair<qint64, QString>> progress;
    QTemporaryDir dir;

    void SetUp() override {
        // The null check covers tests that destroy the service while the handler is still
        // installed.
        window.handler = [this](QEvent* e) { return service && service->handleWindowMessage(e); };
        app.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            // Both members are dereferenced unchecked, so a progress call must carry them; a
            // "processed" value that is no integer is recorded as -1.
            if (call.method == "progress")
                progress.append({call.arguments.member("processed")->toInteger().value_or(-1),
                                 *call.arguments.member("message")->string()});
            result.success();
        });
    }
    void TearDown() override {
        // Detaches the window before the service goes. A test may have done both already, and
        // repeating them is harmless.
        window.handler = nullptr;
        service.reset();
    }

    // The callbacks share ownership of the record, so a test may ignore the returned pointer, as
    // with a cancel whose answer isn't needed.
    std::shared_ptr<Answer> call(const QString& method, const EncodableValue& arguments = {}) {
        auto answer = std::make_shared<Answer>();
        app.invokeMethod(method, arguments,
                         {[this, answer](const EncodableValue& v) {
                              *answer = {true, "success", v, int(progress.size())};
                          },
                          [this, answer](const ChannelError& e) {
                              *answer = {true, "error " + e.code() + " " + e.messageText(), {}, int(progress.size())};
                          },
                          [answer] { *answer = {true, "not implemented", {}, 0}; }});
        return answer;
    }
    static EncodableValue pathsOf(const EncodableList& paths) {
        return EncodableValue(EncodableMap{{EncodableValue("paths"), EncodableValue(paths)}});
    }
    std::shared_ptr<Answer> scan(const QStringList& paths) {
        EncodableList list;
        for (const QString& p : paths) list.emplace_back(p);
        return call("scanFiles", pathsOf(list));
    }
    // Returns false when the time runs out, so callers wrap it in ASSERT_TRUE before reading the
    // record.
    static bool waitFor(const std::shared_ptr<Answer>& answer, int timeoutMs = 120'000) {
        return pumpUntil([&] { return answer->arrived; }, timeoutMs);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
};
