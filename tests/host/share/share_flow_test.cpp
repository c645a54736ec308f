/*
 * Sends share requests from the application's end of a messenger link and checks what the shell
 * integration answers and what a fake share sheet is given. A request is answered only after a
 * window message says its file is prepared, and the test window has to forward that message to the
 * integration. Clearing the window's pointer therefore holds a request halfway, which several
 * tests use. The last tests call the share preparation helpers directly, without the fixture.
 */
#include "channels/windows_integration.h"
#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "platform/async_operation.h"
#include "platform/native_window.h"
#include "platform/share_sheet.h"
#include "platform/storage_file.h"
#include "platform/window_messages.h"
#include "share_preparation.h"
#include "shell_integration.h"
#include "support/pump_events.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace {

namespace wi = channels::windows_integration;

// A sheet that records each showing and fills its package as the desktop's would, on request.
class FakeSheet : public ShareSheet {
public:
    struct Request : ShareDataRequest {
        SharePackage package;
        std::optional<QString> failure;
        SharePackage& data() override { return package; }
        void failWithDisplayText(const QString& text) override { failure = text; }
    };

    // Counts showings only: ask() leaves it alone, so a test can tell a new showing from a
    // repeated question.
    int shown = 0;
    Request last;

    void show() override {
        ++shown;
        ask();
    }
    // The desktop asks for the data again (the user picks a target later).
    void ask() {
        // Starts from an empty request each time, so a title, file or failure left from the
        // previous question cannot pass for the current answer.
        last = Request{};
        requestData(last);
    }
    // A target took the file, and its program failed once the sheet had closed.
    void failTargetLater(const QString& sentence) { reportTargetFailed(sentence); }
};

// The main window, offering its messages to the shell integration first.
class Window : public NativeWindow {
public:
    ShellIntegration* integration = nullptr;

protected:
    bool processMessage(QEvent* message) override {
        // With a null integration the message goes straight to the base class, so the integration
        // never hears of it. A message the integration handles stops here.
        return (integration && integration->handleWindowMessage(message)) || NativeWindow::processMessage(message);
    }
};

// The condition never holds, so events run for the whole time. Tests use it before checking that
// something has not happened.
void pumpFor(int ms) {
    (void)pumpUntil([] { return false; }, ms);
}

// Starts unanswered, so a test can tell a pending request from a refused one, which is answered
// without success and carries a code.
struct Reply {
    bool answered = false;
    bool success = false;
    QString code;
    QString message;
};

class ShareFlowTest : public ::testing::Test {
public:  // the request table's lambdas take the fixture by reference
    QTemporaryDir dir;
    // Both ends of the channel come from this link. It is declared before the integration and the
    // channel, so it is destroyed after them.
    MessengerLink link;
    Window window;
    // Not owned: the factory in SetUp hands the sheet to the integration. Null until a share first
    // needs a sheet, and not to be used once the integration is gone.
    FakeSheet* sheet = nullptr;
    int sheetsMade = 0;
    std::unique_ptr<ShellIntegration> integration;
    MethodChannel app{link.appSide(), wi::kName};
    QStringList shareFailures;

    void SetUp() override {
        integration = std::make_unique<ShellIntegration>(link.hostSide(), &window, [this](NativeWindow*) {
            ++sheetsMade;
            auto made = std::make_unique<FakeSheet>();
            // The pointer has to be kept before the return, which gives up ownership.
            sheet = made.get();
            return made;
        });
        window.integration = integration.get();
        app.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            // Keeps the sentences of failure reports that carry text; every call is answered with
            // success, whatever its method.
            if (call.method == wi::kShareFailed && call.arguments.string()) shareFailures << *call.arguments.string();
            result.success();
        });
    }
    void TearDown() override {
        // The window outlives the integration, so its pointer is cleared first; a message arriving
        // in between would otherwise reach a destroyed object.
        window.integration = nullptr;
        integration.reset();
    }

    // The file is closed, and its bytes written out, when f goes out of scope, so the caller gets
    // the path of a finished file.
    QString file(const QString& name, const QByteArray& bytes = "PK\x03\x04") {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Returns at once with the reply still pending. The callbacks share ownership of it, so an
    // answer that comes after the caller has let go still has somewhere to write.
    std::shared_ptr<Reply> share(const EncodableValue& arguments) {
        auto reply = std::make_shared<Reply>();
        app.invokeMethod(wi::kShareFile, arguments,
                         {[reply](const EncodableValue&) { reply->answered = reply->success = true; },
                          [reply](const ChannelError& e) {
                              reply->answered = true;
                              reply->code = e.code();
                              reply->message = e.messageText();
                          },
                          [reply] { reply->answered = true; reply->code = "not implemented"; }});
        return reply;
    }
    static EncodableValue request(const QString& path, const QString& title) {
        return EncodableValue(EncodableMap{{EncodableValue(wi::kPath), EncodableValue(path)},
                                           {EncodableValue(wi::kTitle), EncodableValue(title)}});
    }
    std::shared_ptr<Reply> shareAndWait(const EncodableValue& arguments) {
        auto reply = share(arguments);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // time-out the caller gets an unanswered reply, and its own checks fail on it.
        EXPECT_TRUE(pumpUntil([&] { return reply->answered; }, 20000));
        return reply;
    }
};

struct RefusedCase {
    const char* name;
    // A function rather than a value: the files it names are made in the fixture's folder, just
    // before the request is sent.
    std::function<EncodableValue(ShareFlowTest&)> arguments;
    const char* message;  // the host's own sentence, never a library's text ("bad variant access")
};

TEST_F(ShareFlowTest, RefusesRequestsThatNameNoAttachment) {
    // The folder carries a deck's ending, so its name alone gives no ground for refusing it.
    QDir(dir.path()).mkdir("folder.skribbet");
    const std::vector<RefusedCase> cases = {
        {"list", [](ShareFlowTest&) { return EncodableValue(EncodableList{EncodableValue("a.skribbet")}); },
         "Nedostaju podaci priloga."},
        {"text file", [](ShareFlowTest& t) { return request(t.file("notes.txt"), "A"); }, "Prilog nije dostupan."},
        {"missing file", [](ShareFlowTest& t) { return request(t.dir.filePath("gone.skribbet"), "A"); },
         "Prilog nije dostupan."},
        {"folder", [](ShareFlowTest& t) { return request(t.dir.filePath("folder.skribbet"), "A"); },
         "Prilog nije dostupan."},
        {"no title",
         [](ShareFlowTest& t) {
             // The file exists and has a proper ending, so the absent title is all that is wrong.
             return EncodableValue(EncodableMap{{EncodableValue(wi::kPath), EncodableValue(t.file("a.skribbet"))}});
         },
         "Nedostaju podaci priloga."},
        {"path not text",
         [](ShareFlowTest&) {
             return EncodableValue(EncodableMap{{EncodableValue(wi::kPath), EncodableValue(7)},
                                                {EncodableValue(wi::kTitle), EncodableValue("A")}});
         },
         "Nedostaju podaci priloga."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = shareAndWait(c.arguments(*this));
        EXPECT_FALSE(reply->success);
        EXPECT_EQ(reply->code, "share_unavailable");
        EXPECT_EQ(reply->message, QString::fromUtf8(c.message));
    }
    // Checked after the whole table: no refused request got as far as making a sheet.
    EXPECT_EQ(sheetsMade, 0);
}

TEST_F(ShareFlowTest, ShowsTheSheetWithTheFileAsItsOneReadOnlyItem) {
    const QString deck = file("Biologija.skribbet");
    auto reply = shareAndWait(request(deck, "Biologija"));
    ASSERT_TRUE(reply->success) << reply->code.toStdString() << " " << reply->message.toStdString();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->shown, 1);
    EXPECT_FALSE(sheet->last.failure);
    const SharePackage& p = sheet->last.package;
    EXPECT_EQ(p.title, "Biologija");
    EXPECT_EQ(p.applicationName, "Veltrimo");
    EXPECT_EQ(p.description, "Skup kartica ili paket područja");
    // The expected path is made canonical too, since the temporary folder may itself be reached
    // through a symbolic link.
    EXPECT_EQ(p.storageItems, QStringList{QFileInfo(deck).canonicalFilePath()});
    EXPECT_TRUE(p.storageItemsReadOnly);

    // A second share uses the same sheet; an empty title is the program's name.
    auto second = shareAndWait(request(file("b.skribbetpack"), ""));
    ASSERT_TRUE(second->success);
    EXPECT_EQ(sheetsMade, 1);
    EXPECT_EQ(sheet->shown, 2);
    EXPECT_EQ(sheet->last.package.title, "Veltrimo");
}

TEST_F(ShareFlowTest, AnswersBusyWhileTheFirstIsPrepared) {
    // Neither request is waited for here, so the second arrives while the first is still pending.
    // The order of the two answers is left open, hence one wait for both.
    auto first = share(request(file("a.skribbet"), "A"));
    auto second = share(request(file("b.skribbet"), "B"));
    ASSERT_TRUE(pumpUntil([&] { return first->answered && second->answered; }, 20000));
    EXPECT_TRUE(first->success);
    EXPECT_EQ(second->code, "share_busy");
    EXPECT_EQ(second->message, "Prilog se već priprema.");
}

TEST_F(ShareFlowTest, TheSheetNeverOffersOneFileUnderAnothersTitle) {
    const QString a = file("a.skribbet");
    ASSERT_TRUE(shareAndWait(request(a, "Deck A"))->success);
    // The second request has its title but its file is not prepared yet: the open sheet, asked
    // again meanwhile, still offers the first deck under its own title.
    window.integration = nullptr;  // holds the second request between its arrival and its file
    auto second = share(request(file("b.skribbet"), "Deck B"));
    // Gives the preparation time to finish while the window keeps its message from the
    // integration.
    pumpFor(300);
    ASSERT_FALSE(second->answered);
    sheet->ask();
    EXPECT_EQ(sheet->last.package.title, "Deck A");
    EXPECT_EQ(sheet->last.package.storageItems, QStringList{QFileInfo(a).canonicalFilePath()});
    window.integration = integration.get();
    // The window let the real message pass while its pointer was cleared, so it is sent again by
    // hand. sendEvent delivers before it returns and does not take ownership, so the event can
    // live on the stack.
    AppMessageEvent prepared(window_message::kShareFilePreparedMessage);
    QCoreApplication::sendEvent(&window, &prepared);
    ASSERT_TRUE(pumpUntil([&] { return second->answered; }));
    EXPECT_TRUE(second->success);
    EXPECT_EQ(sheet->last.package.title, "Deck B");
}

TEST_F(ShareFlowTest, AFileGoneBeforeTheSheetAsksFailsTheSheetAndTellsTheApplication) {
    const QString deck = file("a.skribbet");
    ASSERT_TRUE(shareAndWait(request(deck, "A"))->success);
    // Removed only after the share has succeeded, so the failure can come only from looking at the
    // file again when the sheet asks.
    QFile::remove(deck);
    sheet->ask();
    EXPECT_EQ(sheet->last.failure, "Prilog nije dostupan. Pokušajte ponovno u aplikaciji Veltrimo.");
    // The sheet has its sentence as soon as ask() returns, but the application's differs and
    // crosses the channel, so events must run first.
    ASSERT_TRUE(pumpUntil([&] { return !shareFailures.isEmpty(); }));
    EXPECT_EQ(shareFailures, QStringList{"Sustav ne može pripremiti prilog. Pokušajte ponovno ili spremite datoteku za slanje."});
}

TEST_F(ShareFlowTest, ATargetThatFailsAfterTheSheetClosedTellsTheApplication) {
    ASSERT_TRUE(shareAndWait(request(file("a.skribbet"), "A"))->success);
    const QString sentence = "Mapu nije moguće otvoriti jer nije pronađen upravitelj datoteka. Datoteka se nalazi "
                             "ovdje:\n" + dir.filePath("a.skribbet");
    sheet->failTargetLater(sentence);
    ASSERT_TRUE(pumpUntil([&] { return !shareFailures.isEmpty(); }));
    // The sentence arrives unchanged, with its line break and path.
    EXPECT_EQ(shareFailures, QStringList{sentence});
}

TEST_F(ShareFlowTest, ClosingWhilePreparingAnswersCancelled) {
    // The window no longer hands the prepared message on, so the request stays pending until the
    // object goes, as when the program closes during the preparation.
    window.integration = nullptr;
    auto reply = share(request(file("a.skribbet"), "A"));
    pumpFor(300);
    ASSERT_FALSE(reply->answered);
    // Destroying the integration is what answers the pending request. The link is still there to
    // carry the answer, and the reset in TearDown then finds nothing to do.
    integration.reset();
    ASSERT_TRUE(pumpUntil([&] { return reply->answered; }));
    EXPECT_EQ(reply->code, "share_cancelled");
    EXPECT_EQ(reply->message, "Aplikacija se zatvara.");
    EXPECT_EQ(sheetsMade, 0);
}

TEST(ShareErrorText, NamesTheCodeInHexadecimalAndTheSystemsText) {
    // ENOENT is 2, which is added to 0x80070000 and gives 0x80070002.
    const QString text = share_preparation::formatShareError(StorageError::fromErrno(ENOENT));
    EXPECT_TRUE(text.startsWith("Dijeljenje 0x80070002: ")) << text.toStdString();
    // The system's wording varies, so the test asks only that some text follows the prefix.
    EXPECT_GT(text.size(), QString("Dijeljenje 0x80070002: ").size());
}

TEST(ShareErrorText, AFailureIsTheSharesOwnSentenceNeverALibrarysText) {
    namespace sp = share_preparation;
    const struct {
        const char* name;
        // Held as exception_ptr so that unrelated types fit one table. The last case throws a
        // plain int, which a handler for std::exception would not catch.
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {"the share's own step", std::make_exception_ptr(sp::ShareFailure(sp::kTimedOutText)), sp::kTimedOutText},
        {"a storage call", std::make_exception_ptr(StorageError(0x80070005, QStringLiteral("Pristup odbijen"))),
         QStringLiteral("Dijeljenje 0x80070005: Pristup odbijen")},
        // "Resource temporarily unavailable" would reach the learner in English.
        {"a library's system error", std::make_exception_ptr(std::system_error(EAGAIN, std::generic_category())),
         sp::kUnexpectedText},
        {"no exception type at all", std::make_exception_ptr(42), sp::kUnexpectedText},
    };
    for (const auto& c : cases) EXPECT_EQ(sp::failureText(c.failure), c.text) << c.name;
}

TEST(StorageFileWait, ForwardSlashesAndBackslashesResolveTheSameFile) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a.skribbet"));
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    std::atomic_bool cancel = false;
    DeadlineSteps steps;
    QString backslashed = dir.filePath("a.skribbet");
    // On Linux a backslash is an ordinary character in a file name, so this path finds the file
    // only if the separators are converted first.
    backslashed.replace('/', '\\');
    EXPECT_EQ(share_preparation::storageFileWithTimeout(steps, backslashed, cancel).path,
              share_preparation::storageFileWithTimeout(steps, dir.filePath("a.skribbet"), cancel).path);
}

}  // namespace
