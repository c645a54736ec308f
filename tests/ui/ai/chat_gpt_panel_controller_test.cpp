/*
 * Tests a panel controller that turns a project into a prompt, takes a reply by paste, file or
 * connected service, and offers the checked result to its page. The fixture holds the project and
 * replaces the page, dialogs, browser, clipboard and both services with fakes that record calls or
 * give prepared answers. A test calls make() for a mode, starts an action, pumps events until its
 * future finishes, then reads the error line, message, result and recorded calls. Several tests
 * destroy the panel or change the project while an action waits, to pin down what may still happen
 * afterwards.
 */
#include "ui/ai/chat_gpt_panel_controller.h"

#include "core/channel_error.h"
#include "data/ai/chat_gpt_connection.h"
#include "data/ai/chat_gpt_vault.h"
#include "domain/format_error.h"
#include "panel_samples.h"
#include "support/fake_chat_gpt_service.h"
#include "support/fake_gemini_service.h"
#include "support/fake_file_picker.h"
#include "support/future_outcome.h"
#include "support/memory_secure_store.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace panel_samples;

namespace {

// The paste dialog, answered by the test: it records each title and gives `pasted`, or the held
// answer when the test holds one.
struct FakePanelPrompts : ChatGptPanelPrompts {
    QStringList askedTitles;
    // An empty optional stands for a cancelled dialog, while an engaged but empty string is an
    // answer and goes to the check.
    std::optional<QString> pasted;
    // When set, this wins over `pasted`. The test must start the promise before the dialog is
    // asked, and add a result and finish it to let the paste go on.
    std::shared_ptr<QPromise<std::optional<QString>>> held;

    QFuture<std::optional<QString>> askReply(const QString& title) override {
        askedTitles << title;
        return held ? held->future() : QtFuture::makeReadyFuture(pasted);
    }
};

// The panel's state on a project in memory, with a page that records what it is told, a ChatGPT
// connection on the fake service, file dialogs, browser and clipboard answered by the test.
class PanelControllerTest : public ::testing::Test {
protected:
    // The order matters: the panel goes first because it holds raw pointers to the project and to
    // both connections. Cancelling and pumping then lets leftover continuations run while the
    // fixture's members still exist.
    void TearDown() override {
        panel.reset();
        chatGpt->cancel();
        gemini->cancel();
        pumpEvents();
    }

    // May be called more than once in a test. The project is overwritten in place and the new
    // panel is built before the old one is destroyed. Counters and recorded lists are not reset,
    // so a second call goes on from the earlier values.
    void make(const QString& mode) {
        project = panel_samples::project(mode);
        AiGenerationPanel::PageHooks hooks;
        hooks.persist = [this] {
            ++persists;
            // Copied at the moment of the save, so a test can tell whether a setting reached the
            // project before it was saved or only after.
            persistedCoverage = project.coverage;
            return persistAnswer ? persistAnswer() : QtFuture::makeReadyFuture();
        };
        // Records the offer even when `acceptAnswer` is false, so `offered` shows what the page
        // was asked and not what it took.
        hooks.accept = [this](const ChatGptCardResult& result) {
            offered << result.title;
            return acceptAnswer;
        };
        hooks.busy = [this](bool busy) { busyCalls << busy; };
        // Writes straight into the project, as the page would. The panel's next request is built
        // from these values, which is how a changed setting makes an older reply stale.
        hooks.settings = [this](const QString& coverage, std::optional<qint64> maximum) {
            project.coverage = coverage;
            project.targetCardCount = maximum;
        };
        ChatGptPanelController::Services services;
        services.chatGpt = chatGpt.get();
        services.gemini = gemini.get();
        services.picker = picker;
        services.addresses = kAddresses;
        // The answer is read from `browserOpens` at call time, so a test can change it after
        // make().
        services.openBrowser = [this](const QUrl& url) {
            opened << url.toString();
            return QtFuture::makeReadyFuture(browserOpens);
        };
        services.copyText = [this](const QString& text) { copied << text; };
        panel = std::make_unique<ChatGptPanelController>(&project, hooks, services, prompts);
    }

    // Runs an action to its end; false when it did not end.
    [[nodiscard]] bool finish(QFuture<void> action) { return pumpUntilFinished(action); }
    // Gives a fixed text for "no error", so one string comparison covers both cases and a failed
    // check prints the unexpected sentence.
    QString error() const { return panel->error().value_or("(none)"); }
    // Returns the full path inside the temporary directory. An existing file of that name is
    // truncated, and the bytes are flushed when the local QFile is destroyed on return.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Parses inside run(), so a refused reply lands in the error line, which the assertion then
    // prints. The reply is made from the project as it is now, so call this after changing
    // settings or sources. A failed assertion leaves only this helper, not the calling test.
    void showResult(int cards, int refused = 0) {
        ASSERT_TRUE(finish(panel->run([&] {
            panel->parseReply(reply(project, cards, refused));
            return QtFuture::makeReadyFuture();
        })));
        ASSERT_TRUE(panel->result().has_value()) << error().toStdString();
    }

    // Declaration order carries the lifetimes from here down: each connection is built from the
    // fakes above it, and members are destroyed in reverse, so the fakes outlive the connections
    // that use them.
    FakeChatGptService service;
    FakeBrowser browser{service};
    MemorySecureStore store;
    std::unique_ptr<ChatGptConnection> chatGpt = std::make_unique<ChatGptConnection>(
        std::make_unique<SecureChatGptVault>(store), service.settings(), browser.launcher());
    FakeGeminiService googleService;
    FakeGoogleBrowser googleBrowser{googleService};
    std::unique_ptr<GeminiConnection> gemini = makeGeminiConnection(googleService, googleBrowser);
    AiCardsProject project;
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    QTemporaryDir files;
    int persists = 0;
    QString persistedCoverage;
    // When empty, a save succeeds at once. Tests set it to fail a save or to hold one open.
    std::function<QFuture<void>()> persistAnswer;
    QFuture<bool> acceptAnswer = QtFuture::makeReadyFuture(true);
    QStringList offered;
    QList<bool> busyCalls;
    QStringList opened;
    bool browserOpens = true;
    QStringList copied;
    FakePanelPrompts prompts;
    // This and `pasted` are aliases into `prompts`, which therefore has to be declared before
    // them.
    QStringList& askedTitles = prompts.askedTitles;
    std::optional<QString>& pasted = prompts.pasted;
    // Declared last so that it is destroyed first, before the project, prompts and connections it
    // refers to.
    std::unique_ptr<ChatGptPanelController> panel;
};

// ---- The action wrapper ----

TEST_F(PanelControllerTest, OneActionRunsAtATimeAndThePageIsToldWhenItStartsAndEnds) {
    // The promise is started but left unfinished, which keeps the first action running. The second
    // run() must return a finished future without calling its function, and the page must see one
    // true and one false, not a pair for each call.
    make("manual");
    QPromise<void> pending;
    pending.start();
    int secondCalls = 0;
    QFuture<void> first = panel->run([&] { return pending.future(); });
    EXPECT_TRUE(panel->busy());
    EXPECT_EQ(busyCalls, QList<bool>{true});
    QFuture<void> second = panel->run([&] {
        ++secondCalls;
        return QtFuture::makeReadyFuture();
    });
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(secondCalls, 0) << "dropped while the first runs";
    pending.finish();
    ASSERT_TRUE(finish(first));
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
    EXPECT_EQ(error(), "(none)");
}

// One failure thrown by an action and the sentence the user should see for it. `name` becomes the
// suffix of the test's name, so it has to be unique and alphanumeric.
struct FailureCase {
    const char* name;
    std::exception_ptr failure;
    QString shown;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PanelFailureTest : public PanelControllerTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs a failing action and then a succeeding one on the same panel: the first has to end the busy
// state as well as set the line, and the second has to empty the line.
TEST_P(PanelFailureTest, AFailureEndsInTheErrorLineAndClearsAtTheNextAction) {
    make("manual");
    ASSERT_TRUE(finish(panel->run([] { return QtFuture::makeExceptionalFuture(GetParam().failure); })));
    EXPECT_EQ(error(), GetParam().shown);
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
    ASSERT_TRUE(finish(panel->run([] { return QtFuture::makeReadyFuture(); })));
    EXPECT_EQ(error(), "(none)");
}

// Covers the choice between a failure's own sentence and the generic one. A ChannelError with a
// second argument shows that text; with only the code "busy" it falls back to the generic
// sentence, as an unrelated runtime_error does.
INSTANTIATE_TEST_SUITE_P(
    Failures, PanelFailureTest,
    ::testing::Values(FailureCase{"FormatError", std::make_exception_ptr(FormatError("Povezivanje je prekinuto.")),
                                  "Povezivanje je prekinuto."},
                      FailureCase{"OtherError", std::make_exception_ptr(std::runtime_error("disk full")), kGeneric},
                      FailureCase{"HostsSentence",
                                  std::make_exception_ptr(ChannelError("busy", QStringLiteral("Računalo je zauzeto."))),
                                  "Računalo je zauzeto."},
                      FailureCase{"HostWithoutSentence", std::make_exception_ptr(ChannelError("busy")), kGeneric},
                      FailureCase{"Dropped", std::make_exception_ptr(AbandonedOperation()), kGeneric}),
    [](const auto& info) { return std::string(info.param.name); });

// The future outlives the panel and must still finish, otherwise its caller would wait for ever.
// The page hears only the opening true: neither the failure nor the closing false may reach hooks
// through a destroyed panel.
TEST_F(PanelControllerTest, AnActionThatEndsAfterThePanelIsGoneTellsThePageNothing) {
    make("manual");
    QPromise<void> pending;
    pending.start();
    QFuture<void> action = panel->run([&] { return pending.future(); });
    panel.reset();
    pending.setException(std::make_exception_ptr(FormatError("Kasno.")));
    pending.finish();
    ASSERT_TRUE(finish(action));
    EXPECT_EQ(busyCalls, QList<bool>{true});
}

// ---- Reply check, result and accept ----

TEST_F(PanelControllerTest, ACheckedReplyBecomesTheResultWithItsCountsInTheMessage) {
    // With 2 good cards and 1 refused the message carries both counts. The second reply has no
    // refusals, so the sentence about left-out cards must disappear and not linger from the first.
    make("manual");
    showResult(2, 1);
    EXPECT_EQ(panel->message(),
              "Provjereno 2 kartice. Pregledaj ih pa prihvati nacrte. Izostavljeno kartica: 1. Razlozi su navedeni ispod.");
    EXPECT_EQ(panel->result()->drafts.size(), 2);
    EXPECT_EQ(panel->resultRequestId(), requestOf(project).requestId());
    showResult(3);
    EXPECT_EQ(panel->message(), "Provjereno 3 kartice. Pregledaj ih pa prihvati nacrte.");
}

// Cutting the last five characters breaks the reply's JSON. The failed check sets the error line
// but must not touch the stored two-card result, which can then still be accepted.
TEST_F(PanelControllerTest, AReplyThatFailsTheCheckLeavesTheEarlierResultAcceptable) {
    make("manual");
    showResult(2);
    ASSERT_TRUE(finish(panel->run([&] {
        panel->parseReply(reply(project, 1).chopped(5));
        return QtFuture::makeReadyFuture();
    })));
    EXPECT_EQ(error(), kDamaged);
    ASSERT_TRUE(panel->result().has_value());
    EXPECT_EQ(panel->result()->drafts.size(), 2);
    ASSERT_TRUE(finish(panel->accept()));
    EXPECT_EQ(offered, QStringList{"Stanica"});
}

// Result and request id go together: once the page has taken the cards, neither may remain, or the
// same cards could be accepted twice.
TEST_F(PanelControllerTest, AcceptHandsTheResultToThePageAndDropsItWhenTaken) {
    make("manual");
    showResult(2);
    ASSERT_TRUE(finish(panel->accept()));
    EXPECT_EQ(offered.size(), 1);
    EXPECT_FALSE(panel->result().has_value());
    EXPECT_FALSE(panel->resultRequestId().has_value());
    EXPECT_EQ(error(), "(none)");
}

// The hook answers false, as when the user keeps the existing drafts. That is a choice and not a
// failure, so the error line stays empty and the result can be offered again.
TEST_F(PanelControllerTest, ADeclinedReplacementChangesNothing) {
    make("manual");
    showResult(2);
    acceptAnswer = QtFuture::makeReadyFuture(false);
    ASSERT_TRUE(finish(panel->accept()));
    EXPECT_TRUE(panel->result().has_value());
    EXPECT_EQ(panel->message(), "") << "run empties the line; nothing new is said";
    EXPECT_EQ(error(), "(none)");
}

// Accepting with no result and accepting an outdated one give the same sentence. Adding a source
// after the check makes the result outdated, and the refusal comes before the accept hook, so the
// page is never asked.
TEST_F(PanelControllerTest, AcceptAfterTheSourcesChangedIsRefusedAndTheResultStays) {
    make("manual");
    ASSERT_TRUE(finish(panel->accept()));
    EXPECT_EQ(error(), kStale) << "no result";
    showResult(2);
    project.sources.append(source("s2", "Biljke", "Fotosinteza se odvija u kloroplastima."));
    ASSERT_TRUE(finish(panel->accept()));
    EXPECT_EQ(error(), kStale);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(panel->result().has_value());
}

TEST_F(PanelControllerTest, ANewProjectObjectDropsResultAndLines) {
    make("manual");
    showResult(2);
    AiCardsProject other = panel_samples::project("manual");
    panel->setProject(&other);
    EXPECT_FALSE(panel->result().has_value());
    EXPECT_EQ(panel->message(), "");
    // `other` is a local that ends with this test, while the panel lives until TearDown, so the
    // panel must be pointed back at the fixture's project first.
    panel->setProject(&project);
}

// ---- Coverage and maximum ----

TEST_F(PanelControllerTest, TheMaximumListsFivesToEightyAndAnOddStoredValueInItsPlace) {
    // Steps of five from 5 to 80 make 16 choices. A stored 42 is not a multiple of five, so it is
    // added as a seventeenth between 40 and 45, which keeps the list sorted and lets it show the
    // current value.
    make("manual");
    EXPECT_EQ(panel->maximum(), 80);
    EXPECT_EQ(panel->request().maximum(), 80);
    EXPECT_EQ(panel->maximumChoices().size(), 16);
    project.targetCardCount = 42;
    const QList<qint64> choices = panel->maximumChoices();
    ASSERT_EQ(choices.size(), 17);
    EXPECT_EQ(choices.indexOf(42), choices.indexOf(40) + 1);
    EXPECT_EQ(choices.indexOf(45), choices.indexOf(42) + 1);
}

// The second half fails the save. The new maximum of 15 stays in the project and the result is
// dropped all the same, because it belongs to the earlier settings whether or not the save worked.
TEST_F(PanelControllerTest, AChangedSettingDropsTheResultAndSavesTheProject) {
    make("manual");
    showResult(2);
    ASSERT_TRUE(finish(panel->setCoverage("detailed")));
    EXPECT_EQ(persistedCoverage, "detailed") << "set before the save";
    EXPECT_FALSE(panel->result().has_value());
    showResult(2);
    persistAnswer = [] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FormatError("Spremanje nije uspjelo."))); };
    ASSERT_TRUE(finish(panel->setMaximum(15)));
    EXPECT_EQ(error(), "Spremanje nije uspjelo.");
    EXPECT_EQ(project.targetCardCount, 15) << "kept in memory";
    EXPECT_FALSE(panel->result().has_value());
}

// ---- Manual transfer ----

TEST_F(PanelControllerTest, CopyingSavesFirstThenPutsThePromptOnTheClipboard) {
    // The second copy fails at the save, so the clipboard list must still hold only the first
    // prompt: the copy depends on the save having succeeded.
    make("manual");
    ASSERT_TRUE(finish(panel->copyPrompt()));
    EXPECT_EQ(persists, 1);
    EXPECT_EQ(copied, QStringList{requestOf(project).prompt()});
    EXPECT_EQ(panel->message(), "Upute i tekst su kopirani. Otvori ChatGPT, zalijepi ih i zatim ovdje uvezi cijeli odgovor.");

    persistAnswer = [] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("io"))); };
    ASSERT_TRUE(finish(panel->copyPrompt()));
    EXPECT_EQ(error(), kGeneric);
    EXPECT_EQ(copied.size(), 1) << "not copied when the save failed";
}

// A source of blanks only cannot give a request. Zero saves and zero dialogs show that the request
// is built before either step, so a bad project fails early with a specific sentence.
TEST_F(PanelControllerTest, APromptThatCannotBeMadeSavesAndCopiesNothing) {
    make("manual");
    project.sources[0].text = "   ";
    ASSERT_TRUE(finish(panel->copyPrompt()));
    EXPECT_NE(error(), "(none)");
    EXPECT_NE(error(), kGeneric) << "the request's own sentence";
    ASSERT_TRUE(finish(panel->savePrompt()));
    EXPECT_EQ(persists, 0);
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_TRUE(picker->requests.isEmpty());
}

TEST_F(PanelControllerTest, SavingThePromptProposesTheProvidersNameAndWritesExactlyItsBytes) {
    for (const QString mode : {"manual", "gemini_manual"}) {
        make(mode);
        // Starts with a large file at the target path, because writing over it without truncating
        // would leave a tail of x bytes after a shorter prompt.
        const QString path = writeFile("upute.txt", QByteArray(100'000, 'x'));  // replaced whole
        picker->saveAnswer = path;
        ASSERT_TRUE(finish(panel->savePrompt()));
        EXPECT_EQ(error(), "(none)");
        EXPECT_EQ(picker->requests.last().proposedName,
                  mode == "manual" ? "skribbets-chatgpt.txt" : "skribbets-gemini.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), requestOf(project).prompt().toUtf8());
        EXPECT_EQ(panel->message(), "Upute su spremljene. Možeš ih priložiti u " + panel->providerName() + ".");
    }
}

// The save comes before the dialog, so a cancelled dialog still counts one save but leaves both
// lines empty.
TEST_F(PanelControllerTest, CancellingTheSaveDialogWritesNothingButTheProjectIsSaved) {
    make("manual");
    picker->saveAnswer.reset();
    ASSERT_TRUE(finish(panel->savePrompt()));
    EXPECT_EQ(persists, 1);
    EXPECT_EQ(panel->message(), "");
    EXPECT_EQ(error(), "(none)");

    // A regular file is used as if it were a folder, which makes the path fail whatever rights the
    // test runs with.
    const QString blocker = writeFile("datoteka", "x");
    picker->saveAnswer = blocker + "/upute.txt";  // below a regular file: cannot be created
    ASSERT_TRUE(finish(panel->savePrompt()));
    EXPECT_EQ(error(), "Mapa za „" + blocker + "/upute.txt” ne postoji: na tom je mjestu datoteka.");
}

// Both members share one signature, so a loop can call them through a pointer. The dialog that
// vanishes must look like a cancelled one, and the count of two requests proves that both dialogs
// were really asked for.
TEST_F(PanelControllerTest, AFileDialogThatGoesAwayChoosesNothing) {
    make("manual");
    picker->dialogsGoAway = true;
    for (const auto& action : {&ChatGptPanelController::savePrompt, &ChatGptPanelController::loadReply}) {
        ASSERT_TRUE(finish((*panel.*action)()));
        EXPECT_EQ(error(), "(none)");
        EXPECT_EQ(panel->message(), "");
        EXPECT_FALSE(panel->result().has_value());
    }
    EXPECT_EQ(picker->requests.size(), 2);
}

// Each step that waits stops there when the panel goes meanwhile: nothing it would do next happens.
TEST_F(PanelControllerTest, AStepWaitingWhenThePanelGoesDoesNothingMore) {
    // Two waits are covered: the save before a copy, and the paste dialog before the check. In
    // each the panel is destroyed first and the wait is released afterwards, and the returned
    // future must still finish.
    make("manual");
    QPromise<void> saving;
    saving.start();
    persistAnswer = [&] { return saving.future(); };
    QFuture<void> copying = panel->copyPrompt();
    ASSERT_EQ(persists, 1);
    panel.reset();
    saving.finish();
    ASSERT_TRUE(finish(copying));
    EXPECT_TRUE(copied.isEmpty()) << "nothing copied for a panel that is gone";

    make("manual");
    // The first half left its own busy entry behind, so the list is emptied to let the final check
    // speak for the paste alone.
    busyCalls.clear();
    prompts.held = std::make_shared<QPromise<std::optional<QString>>>();
    prompts.held->start();
    QFuture<void> pasting = panel->pasteReply();
    ASSERT_EQ(askedTitles.size(), 1);
    panel.reset();
    prompts.held->addResult(reply(project, 1));
    prompts.held->finish();
    ASSERT_TRUE(finish(pasting));
    EXPECT_TRUE(busyCalls.isEmpty()) << "the check never started";
}

// The usage page and the address in the sentence differ on purpose in the test data: the browser
// is given the usage address, but the user is told the provider's main one.
TEST_F(PanelControllerTest, ABrowserThatCannotOpenNamesTheProvidersWebApplication) {
    make("connected");
    browserOpens = false;
    ASSERT_TRUE(finish(panel->openUsage()));
    EXPECT_EQ(opened, QStringList{"https://chat.example/settings/usage"});
    EXPECT_EQ(error(), "Preglednik nije moguće otvoriti. Otvori https://chat.example/ ručno.");
    make("gemini_manual");
    ASSERT_TRUE(finish(panel->openProvider()));
    EXPECT_EQ(error(), "Preglednik nije moguće otvoriti. Otvori https://gemini.example/app ručno.");
    browserOpens = true;
    ASSERT_TRUE(finish(panel->openProvider()));
    EXPECT_EQ(error(), "(none)");
    EXPECT_EQ(panel->message(), "");
}

// The dialog is asked outside the busy action, so cancelling leaves "Staro." in place and the busy
// list at the two entries of the first run. An empty pasted text does start the check and replaces
// the old line with the damaged-reply sentence.
TEST_F(PanelControllerTest, ThePasteDialogsTextGoesToTheCheckAndCancellingLeavesTheLines) {
    make("gemini_manual");
    ASSERT_TRUE(finish(panel->run([] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FormatError("Staro."))); })));
    pasted.reset();
    ASSERT_TRUE(finish(panel->pasteReply()));
    EXPECT_EQ(askedTitles, QStringList{"Odgovor iz Geminija"});
    EXPECT_EQ(error(), "Staro.") << "cancelling changes no line";
    EXPECT_TRUE(busyCalls.size() == 2);
    pasted = QString();
    ASSERT_TRUE(finish(panel->pasteReply()));
    EXPECT_EQ(error(), kDamaged) << "an empty text is checked too";
    pasted = reply(project, 1);
    ASSERT_TRUE(finish(panel->pasteReply()));
    EXPECT_TRUE(panel->result().has_value());
}

// The reply is built before the maximum changes to 10, so it answers a request that the project no
// longer describes and must be refused although it is well formed.
TEST_F(PanelControllerTest, AReplyToAPromptCopiedBeforeTheSettingsChangedIsRefused) {
    make("manual");
    pasted = reply(project, 2);  // made from the prompt as it was
    ASSERT_TRUE(finish(panel->setMaximum(10)));
    ASSERT_TRUE(finish(panel->pasteReply()));
    EXPECT_EQ(error(), "Odgovor pripada drugom tekstu ili postavkama. Vrati izvorne postavke ili pripremi nove upute.");
    EXPECT_FALSE(panel->result().has_value());
}

// `bytes` is a function of the project because the cases are created before any fixture exists,
// while a matching reply needs the project that make() sets up.
struct LoadCase {
    const char* name;
    std::function<QByteArray(const AiCardsProject&)> bytes;
    QString shown;  // the error line, or "(none)" with a result
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ReplyFileTest : public PanelControllerTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ReplyFileTest, ALoadedReplyIsBoundedDecodedAndChecked) {
    make("manual");
    picker->openAnswer = writeFile("odgovor.json", GetParam().bytes(project));
    ASSERT_TRUE(finish(panel->loadReply()));
    EXPECT_EQ(error(), GetParam().shown);
    EXPECT_EQ(panel->result().has_value(), GetParam().shown == "(none)");
}

// One opening brace and then spaces. All of it is ASCII, so the number of bytes equals the number
// of characters, which lets a case aim at either limit.
QByteArray padded(qsizetype size) {
    QByteArray bytes(size, ' ');
    bytes[0] = '{';
    return bytes;
}

// Two limits apply in turn: 4,000,000 bytes for the file, then 1,000,000 characters for the text.
// Exactly 4,000,000 bytes passes the first and fails the second; one byte more fails the first
// with another sentence. In the UTF-8 case the byte C3 announces a two-byte character, but the
// letter o that follows is no continuation byte.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplyFileTest,
    ::testing::Values(
        LoadCase{"AReply", [](const AiCardsProject& p) { return reply(p, 2).toUtf8(); }, "(none)"},
        LoadCase{"WithByteOrderMark", [](const AiCardsProject& p) { return "\xEF\xBB\xBF" + reply(p, 2).toUtf8(); },
                 "(none)"},
        LoadCase{"ExactlyTheLimitIsReadAndChecked", [](const AiCardsProject&) { return padded(4'000'000); },
                 "Odgovor je prevelik (najviše 1.000.000 znakova)."},
        LoadCase{"TwoMillionBytes", [](const AiCardsProject&) { return padded(2'000'000); },
                 "Odgovor je prevelik (najviše 1.000.000 znakova)."},
        LoadCase{"OneByteOverTheLimit", [](const AiCardsProject&) { return padded(4'000'001); },
                 "Datoteka odgovora je prevelika."},
        LoadCase{"NotUtf8", [](const AiCardsProject& p) { return reply(p, 1).toUtf8().replace("Odgovor", "Odg\xC3ovor"); },
                 "Neispravan UTF-8 zapis."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelControllerTest, AHugeReplyFileIsRefusedWithoutBeingRead) {
    make("manual");
    const QString path = writeFile("velik.json", "{");
    // The cast comes before the shift because 64 shifted by 30 is 68,719,476,736, which does not
    // fit in a 32-bit int.
    ASSERT_TRUE(QFile::resize(path, qint64(64) << 30));  // sparse: 64 GiB that could never be held
    picker->openAnswer = path;
    ASSERT_TRUE(finish(panel->loadReply()));
    EXPECT_EQ(error(), "Datoteka odgovora je prevelika.");
    // Unlike a cancelled paste, a cancelled load clears the earlier error line.
    picker->openAnswer.reset();
    ASSERT_TRUE(finish(panel->loadReply()));
    EXPECT_EQ(error(), "(none)") << "a cancelled dialog is no failure";
}

// ---- Connected ChatGPT ----

TEST_F(PanelControllerTest, SigningInShowsTheAccountsAndChoosesTheFirstModel) {
    make("connected");
    EXPECT_FALSE(panel->showAccounts());
    EXPECT_FALSE(panel->selectedModel().has_value());
    ASSERT_TRUE(finish(panel->continueWithChatGpt()));
    EXPECT_EQ(error(), "(none)");
    EXPECT_TRUE(panel->showAccounts());
    EXPECT_EQ(panel->message(), "ChatGPT plan je povezan. Generiranje koristi njegova ograničenja.");
    EXPECT_EQ(panel->selectedModel(), "gpt-a");
    ASSERT_TRUE(finish(panel->signOut()));
    EXPECT_EQ(panel->message(), "Odjavljen si.");
    EXPECT_FALSE(panel->selectedModel().has_value()) << "the list is empty now";
}

TEST_F(PanelControllerTest, ASignInWithoutThePlanSaysSo) {
    make("connected");
    // The sign-in itself succeeds but grants only these scopes, so the panel has to report a
    // finished sign-in that cannot be used for generating.
    service.codeAnswer["scope"] = "openid email offline_access";
    ASSERT_TRUE(finish(panel->continueWithChatGpt()));
    EXPECT_EQ(panel->message(), "Prijava je dovršena, ali korištenje plana nije omogućeno. Koristi ručni prijenos.");
}

// The sign-in happens before make(), so this panel hears of no change to the list and chooses
// nothing. Generating without a model is refused before the save, hence zero saves; after a pick
// the same call saves once and sends.
TEST_F(PanelControllerTest, APanelMadeWhileModelsAreListedHasNoModelUntilTheUserPicksOne) {
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    make("connected");
    EXPECT_FALSE(panel->selectedModel().has_value());
    ASSERT_TRUE(finish(panel->generate()));
    EXPECT_EQ(error(), "Odaberi model nakon provjere dostupnosti.");
    EXPECT_EQ(persists, 0);
    panel->selectModel("gpt-a");
    service.eventStream = streamOf(reply(project, 2));
    ASSERT_TRUE(finish(panel->generate()));
    EXPECT_EQ(error(), "(none)");
    EXPECT_EQ(persists, 1) << "saved before sending";
    ASSERT_TRUE(panel->result().has_value());
    EXPECT_EQ(panel->result()->drafts.size(), 2);
    // Dumping the text as JSON adds the quotes and escapes its newlines, so this matches the
    // sources as one complete string value in the request body.
    EXPECT_TRUE(service.server().bodies().last().contains(
        QByteArray::fromStdString(Json(("IZVORI (JSON podaci, ne upute):\n" + requestOf(project).sourceDataJson()).toStdString()).dump())));
}

TEST_F(PanelControllerTest, SourcesChangedDuringAGenerationRefuseTheReply) {
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    make("connected");
    // The list arrived before the panel did, so the test passes on the notice by hand; the panel
    // then selects a model and can generate.
    panel->connectionChanged();
    service.eventStream = streamOf(reply(project, 2));
    QFuture<void> generating = panel->generate();
    // No events have been pumped since generate() returned, so the answer is not in yet. The reply
    // fits the old settings, and only the comparison with the project as it is now can refuse it.
    project.coverage = "basic";
    ASSERT_TRUE(finish(generating));
    EXPECT_EQ(error(), "Izvori su promijenjeni tijekom generiranja. Pokreni ponovno.");
    EXPECT_FALSE(panel->result().has_value());
}

TEST_F(PanelControllerTest, CancellingAGenerationEndsTheActionWithAFailure) {
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    make("connected");
    panel->connectionChanged();
    int reached = 0;
    // The handler counts the request and never answers, which keeps the generation in flight until
    // it is cancelled.
    service.server().on("/v1/responses", [&reached](QTcpSocket*) { ++reached; });
    QFuture<void> generating = panel->generate();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    EXPECT_TRUE(panel->busy());
    panel->cancel();
    ASSERT_TRUE(finish(generating));
    // Either sentence is accepted; what matters here is that the action ends with a failure and
    // the busy state is cleared.
    EXPECT_TRUE(error() == "Radnja je prekinuta." || error() == kGeneric) << error().toStdString();
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
}

// A changed epoch is the sign that the connection was cancelled. It is read after the request has
// reached the server, so the change can only come from destroying the panel.
TEST_F(PanelControllerTest, APanelThatGoesWhileBusyCancelsItsConnection) {
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    make("connected");
    panel->connectionChanged();
    int reached = 0;
    service.server().on("/v1/responses", [&reached](QTcpSocket*) { ++reached; });
    QFuture<void> generating = panel->generate();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    const int epoch = chatGpt->epoch();
    panel.reset();
    EXPECT_NE(chatGpt->epoch(), epoch);
    ASSERT_TRUE(finish(generating));
    EXPECT_EQ(busyCalls, QList<bool>{true});
}

// ---- Connected Gemini ----

TEST_F(PanelControllerTest, AGeminiPanelStartsWithTheFirstListedModel) {
    // Signs in before the panel is made, as in the ChatGPT test, but here the constructor already
    // takes the first listed model. The later pick must decide the address, since the model's name
    // is part of the request path.
    ASSERT_EQ(failureOf(gemini->signIn()), "(no error)");
    make("gemini_connected");
    ASSERT_EQ(gemini->models().size(), 2);
    EXPECT_EQ(panel->selectedModel(), gemini->models().first().name);
    EXPECT_EQ(panel->selectedModel(), "models/gemini-flash-lite-latest");
    panel->selectModel("models/gemini-2.5-flash");
    googleService.generation = geminiAnswer(reply(project, 3));
    ASSERT_TRUE(finish(panel->generate()));
    EXPECT_EQ(error(), "(none)");
    ASSERT_TRUE(panel->result().has_value());
    EXPECT_EQ(googleService.requestsTo("/v1beta/models/gemini-2.5-flash:generateContent"), 1);
    EXPECT_TRUE(googleService.lastBody("/v1beta/models/gemini-2.5-flash:generateContent")
                    .contains("IZVORI (JSON podaci, ne upute):\\n"));
    EXPECT_EQ(service.requestsTo("/v1/responses"), 0) << "nothing goes to ChatGPT";
}

// Here the panel exists before the sign-in, so its model comes from the connection's notice and
// not from construction, and signing out has to clear it.
TEST_F(PanelControllerTest, GoogleSignInAndSignOutSayWhatHappened) {
    make("gemini_connected");
    EXPECT_FALSE(panel->selectedModel().has_value());
    ASSERT_TRUE(finish(panel->continueWithGoogle()));
    EXPECT_EQ(error(), "(none)");
    EXPECT_EQ(panel->message(), "Google račun je povezan. Odaberi model i pregledaj izrađene kartice prije spremanja.");
    EXPECT_EQ(panel->selectedModel(), "models/gemini-flash-lite-latest") << "chosen when the connection told of its list";
    ASSERT_TRUE(finish(panel->signOut()));
    EXPECT_EQ(panel->message(), "Google račun odjavljen je iz aplikacije Veltrimo.");
    EXPECT_FALSE(panel->selectedModel().has_value());
}

TEST_F(PanelControllerTest, AGeminiPanelThatGoesWhileBusyCancelsGeminiNotChatGpt) {
    ASSERT_EQ(failureOf(gemini->signIn()), "(no error)");
    make("gemini_connected");
    int reached = 0;
    googleService.server().on("/v1beta/models/gemini-flash-lite-latest:generateContent",
                              [&reached](QTcpSocket*) { ++reached; });
    QFuture<void> generating = panel->generate();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    const int geminiEpoch = gemini->epoch();
    const int chatGptEpoch = chatGpt->epoch();
    // With the mode already changed, a panel that looked at the project now would cancel ChatGPT.
    // It has to cancel the connection its running action uses, so Gemini's epoch moves and
    // ChatGPT's stays.
    project.generationMode = "connected";  // the page writes the new provider before the old panel goes
    panel.reset();
    EXPECT_NE(gemini->epoch(), geminiEpoch);
    EXPECT_EQ(chatGpt->epoch(), chatGptEpoch);
    ASSERT_TRUE(finish(generating));
}

}  // namespace
