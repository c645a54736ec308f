/*
 * Checks how a card file path is picked from start arguments and how WindowsIntegration exchanges
 * messages with its host. The fixture joins both ends with an in-memory link: requests from the
 * app reach a handler that logs them and replies through the answer a test has set, while
 * hostCalls sends messages the other way. Futures are pumped to their end before they are read.
 * Events raised by the host come out as broadcast signals, and only after a later pump.
 */
#include "base/card_file_path.h"
#include "data/ports/share_refused.h"
#include "data/ports/windows_integration.h"
#include "support/pump_events.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A path is accepted alone or after exactly "--open", and the switch is case-sensitive. The
// extension, .skribbet or .skribbetpack, is matched without regard to case, while the path is
// given back as it was written.
TEST(CardFileFromArguments, PicksTheDocumentOrPackPath) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QString> expected;
    };
    // The text still ends in .skribbet, so a check of the ending alone would accept it; the NUL
    // has to be looked for separately.
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral(".skribbet");
    // Several rows pin where the extension must sit: at the very end, so ".bak" or a trailing
    // blank rules the path out, and in the last path part, so the dot in "x.skribbet/deck" belongs
    // to the folder and does not count.
    const Case cases[] = {
        {"open and upper-case document", {"--open", "C:/Decks/Špilja.SKRIBBET"}, QString("C:/Decks/Špilja.SKRIBBET")},
        {"single pack", {"/home/ana/area.skribbetpack"}, QString("/home/ana/area.skribbetpack")},
        {"single mixed-case document", {"x.SkRiBbEt"}, QString("x.SkRiBbEt")},
        {"no arguments", {}, std::nullopt},
        {"open alone", {"--open"}, std::nullopt},
        {"open in capitals", {"--OPEN", "a.skribbet"}, std::nullopt},
        {"short switch", {"-o", "a.skribbet"}, std::nullopt},
        {"two documents", {"a.skribbet", "b.skribbet"}, std::nullopt},
        {"three arguments", {"--open", "a.skribbet", "b.skribbet"}, std::nullopt},
        {"text file", {"notes.txt"}, std::nullopt},
        {"backup copy", {"a.skribbet.bak"}, std::nullopt},
        {"trailing blank", {"a.skribbet "}, std::nullopt},
        {"embedded NUL", {withNul}, std::nullopt},
        // The host's rule for a later start's path: a leading dot starts no extension.
        {"hidden name without extension", {"/home/ana/.skribbet"}, std::nullopt},
        {"extension of a folder", {"/home/ana/x.skribbet/deck"}, std::nullopt},
    };
    // The comparison is between optionals, so an empty string returned in place of nullopt would
    // fail as well.
    for (const Case& c : cases) EXPECT_EQ(fileFromArguments(c.arguments), c.expected) << c.name;
}

// A fake host: answers the channel's methods with what the test sets, and records its calls.
class WindowsIntegrationTest : public ::testing::Test {
protected:
    // Members are built in the order of declaration and destroyed in reverse. The link comes first
    // because the host channel and the integration both take their end from it and must be gone
    // before it is.
    MessengerLink link;
    MethodChannel host{link.hostSide(), "skribbets/windows_integration"};
    WindowsIntegration integration{link.appSide()};
    QList<MethodCall> calls;
    // Set by a test before the call that needs it. While it is empty a call is logged but its
    // result is dropped unanswered, which is not the same as a host with no handler.
    std::function<void(const MethodCall&, const MethodResult&)> answer;

    void SetUp() override {
        // The call is logged before it is answered, so the list already holds it when the future
        // ends.
        host.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            calls << call;
            if (answer) answer(call, result);
        });
    }

    // Calls the application from the host and returns how it answered.
    QString hostCalls(const QString& method, const EncodableValue& arguments = {}) {
        QString heard;
        host.invokeMethod(method, arguments,
                          {[&](const EncodableValue& v) { heard = "success " + v.debugString(); },
                           [&](const ChannelError& e) { heard = "error " + e.code(); },
                           [&] { heard = "not implemented"; }});
        // Carries the request over and the reply back without running the event loop, so heard is
        // filled on return while events the call raised are still waiting. The event tests below
        // depend on that gap.
        link.deliverPending();
        return heard;
    }

    // For futures expected to succeed: result rethrows a stored error, so tests of failing calls
    // wait on the future themselves.
    template <typename T>
    T resultOf(QFuture<T> future) {
        // ASSERT macros work only in functions returning void, so a time-out can only be recorded
        // here.
        EXPECT_TRUE(pumpUntilFinished(future));
        return future.result();
    }
};

TEST_F(WindowsIntegrationTest, TakesTheQueuedPathsInOrder) {
    answer = [](const MethodCall&, const MethodResult& r) {
        r.success(EncodableList{"/a/first.skribbet", "/b/second.skribbetpack"});
    };
    const FileActivationBatch batch = resultOf(integration.takePendingFiles());
    EXPECT_EQ(batch.files, QStringList({"/a/first.skribbet", "/b/second.skribbetpack"}));
    EXPECT_TRUE(batch.messages.isEmpty());
    // Stops the test before calls[0] would index an empty list.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, "takeOpenFiles");
    EXPECT_TRUE(calls[0].arguments.isNull());
}

// A null reply and a host without a handler both count as an empty queue, so the "not implemented"
// answer does not reach the caller here. Sharing a file treats the same missing handler as an
// error.
TEST_F(WindowsIntegrationTest, NothingQueuedWhenTheHostAnswersNullOrHasNoHandler) {
    answer = [](const MethodCall&, const MethodResult& r) { r.success(); };
    EXPECT_TRUE(resultOf(integration.takePendingFiles()).files.isEmpty());

    // An empty handler unregisters the old one: calls now end as not implemented instead of going
    // unanswered.
    host.setMethodCallHandler({});
    EXPECT_TRUE(resultOf(integration.takeOpenFiles()).isEmpty());
}

// Only the two cases above count as an empty queue. An error from the host must come through with
// its code and sentence, or files waiting to be opened would go missing unnoticed.
TEST_F(WindowsIntegrationTest, OtherFailuresOfTakingReachTheCaller) {
    answer = [](const MethodCall&, const MethodResult& r) { r.error("host_failed", QStringLiteral("Nije uspjelo.")); };
    QFuture<QStringList> failed = integration.takeOpenFiles();
    ASSERT_TRUE(pumpUntilFinished(failed));
    try {
        failed.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "host_failed");
        EXPECT_EQ(e.message(), QStringLiteral("Nije uspjelo."));
    }

    // A reply that is no list of texts is no empty queue.
    answer = [](const MethodCall&, const MethodResult& r) { r.success(EncodableList{"a.skribbet", 5}); };
    // One number among the texts spoils the whole reply. The valid "a.skribbet" is not handed over
    // by itself, and the failure has the same base type as an error sent by the host.
    QFuture<FileActivationBatch> malformed = integration.takePendingFiles();
    ASSERT_TRUE(pumpUntilFinished(malformed));
    EXPECT_THROW(malformed.waitForFinished(), ChannelError);
}

// Until receiving is started the host hears "not implemented", so it can tell that nobody takes
// its events yet.
TEST_F(WindowsIntegrationTest, HostCallsAreReceivedOnlyOnceReceivingStarted) {
    EXPECT_EQ(hostCalls("openFilesAvailable"), "not implemented");

    // The spy is attached before the host calls, since an event raised without a listener is not
    // kept.
    QSignalSpy opened(&integration.startReceivingOpenEvents(), &BroadcastEvent::fired);
    EXPECT_EQ(hostCalls("openFilesAvailable"), "success null");
    EXPECT_EQ(opened.count(), 0) << "events arrive later, not inside the handler";
    ASSERT_TRUE(pumpUntil([&] { return opened.count() == 1; }));
    // A second call fires a second signal: repeated notices are counted one by one.
    EXPECT_EQ(hostCalls("openFilesAvailable"), "success null");
    ASSERT_TRUE(pumpUntil([&] { return opened.count() == 2; }));
}

TEST_F(WindowsIntegrationTest, AnEventWithoutListenerIsDropped) {
    integration.startReceivingOpenEvents();
    EXPECT_EQ(hostCalls("openFilesAvailable"), "success null");
    // Attached after the host's call but before the loop runs, and it still sees nothing. Whether
    // anyone listens is settled when the call arrives, not when the event is delivered. Starting
    // to receive a second time does no harm.
    QSignalSpy late(&integration.startReceivingOpenEvents(), &BroadcastEvent::fired);
    pumpEvents();
    EXPECT_EQ(late.count(), 0);
}

TEST_F(WindowsIntegrationTest, ShareFailuresCarryOnlyTexts) {
    // Share failures come in through the same handler as the open events, so receiving must be
    // started although only shareErrors is watched.
    integration.startReceivingOpenEvents();
    QSignalSpy errors(&integration.shareErrors(), &BroadcastTextEvent::fired);
    const QString sentence =
        QStringLiteral("Windows ne može pripremiti prilog. Pokušajte ponovno ili spremite datoteku za slanje.");
    EXPECT_EQ(hostCalls("shareFailed", sentence), "success null");
    EXPECT_EQ(hostCalls("shareFailed", 5), "success null");
    EXPECT_EQ(hostCalls("shareFailed"), "success null");
    // Unknown methods are acknowledged too, not refused as not implemented.
    EXPECT_EQ(hostCalls("somethingNew", "x"), "success null");
    // The four calls are made before this pump, so whatever they raised arrives now. The number,
    // the null and the unknown method were acknowledged but add nothing, which leaves a count of
    // one.
    pumpEvents();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), sentence);
}

TEST_F(WindowsIntegrationTest, SharesAFileWithItsPathAndTitle) {
    answer = [](const MethodCall&, const MethodResult& r) { r.success(); };
    QFuture<void> shared = integration.shareFile("/tmp/skribbets_share/share-1/Špilja.skribbet", "Špilja");
    ASSERT_TRUE(pumpUntilFinished(shared));
    EXPECT_NO_THROW(shared.waitForFinished());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, "shareFile");
    // Comparing the whole map rules out extra keys and shows that the non-ASCII path and title
    // arrive unchanged.
    EXPECT_EQ(calls[0].arguments,
              EncodableValue(EncodableMap{{"path", "/tmp/skribbets_share/share-1/Špilja.skribbet"}, {"title", "Špilja"}}));
}

TEST_F(WindowsIntegrationTest, ShareFailuresOfTheHostReachTheCallerUnchanged) {
    answer = [](const MethodCall&, const MethodResult& r) { r.error("share_busy", QStringLiteral("Prilog se već priprema.")); };
    QFuture<void> busy = integration.shareFile("/tmp/a.skribbet", "a");
    ASSERT_TRUE(pumpUntilFinished(busy));
    try {
        busy.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "share_busy");
        EXPECT_EQ(e.message(), QStringLiteral("Prilog se već priprema."));
    }

    host.setMethodCallHandler({});
    // With no handler the caller gets an error, not a quiet success, and so learns that nothing
    // was shared.
    QFuture<void> missing = integration.shareFile("/tmp/a.skribbet", "a");
    ASSERT_TRUE(pumpUntilFinished(missing));
    EXPECT_THROW(missing.waitForFinished(), NotImplementedError);
}

// A screen tells the host's refusal apart by the integration's own type; a host without a share
// sheet is no refusal of it.
TEST_F(WindowsIntegrationTest, AShareTheHostRefusesEndsAsShareRefused) {
    answer = [](const MethodCall&, const MethodResult& r) { r.error("share_unavailable", QStringLiteral("Nema dijeljenja.")); };
    QFuture<void> refused = integration.shareFile("/tmp/a.skribbet", "a");
    ASSERT_TRUE(pumpUntilFinished(refused));
    try {
        refused.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const ShareRefused& e) {
        EXPECT_EQ(e.code(), "share_unavailable");
        EXPECT_EQ(e.messageText(), QStringLiteral("Nema dijeljenja."));
    }

    host.setMethodCallHandler({});
    QFuture<void> missing = integration.shareFile("/tmp/a.skribbet", "a");
    ASSERT_TRUE(pumpUntilFinished(missing));
    // Catching ShareRefused first turns a wrong classification into a failure with its own
    // message. The expected type ends in an empty handler, and an exception of some other type
    // escapes and fails the test.
    try {
        missing.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const ShareRefused&) {
        ADD_FAILURE() << "a missing share sheet counted as the host's refusal";
    } catch (const NotImplementedError&) {
    }
}

}  // namespace

// The host drops the call without answering (it is going away): the application's future ends
// cancelled, with no result read from it.
TEST_F(WindowsIntegrationTest, ACallTheHostDropsEndsCancelled) {
    answer = [](const MethodCall&, const MethodResult&) {};  // the result goes out of scope unanswered
    QFuture<QStringList> files = integration.takeOpenFiles();
    // A cancelled future counts as finished, so the pump ends normally and isCanceled has to tell
    // the difference.
    ASSERT_TRUE(pumpUntilFinished(files));
    EXPECT_TRUE(files.isCanceled());
    // The batch form must pass the cancellation on as well, instead of reporting an empty queue.
    QFuture<FileActivationBatch> batch = integration.takePendingFiles();
    ASSERT_TRUE(pumpUntilFinished(batch));
    EXPECT_TRUE(batch.isCanceled());
}
