/*
 * Runs the AI cards controller against an in-memory library and compares two copies of the
 * project: `store.project`, which is what was written, and `controller->project()`, which is what
 * the page shows. A test fills the store, calls open(), sets the answers its step will ask for,
 * starts the step and pumps the event loop until it is over before it checks anything. Failures,
 * notices and decks handed on are gathered in lists on the fixture. The parameterised suites reuse
 * that fixture and run one scenario over a table of outcomes.
 */
#include "ui/ai/ai_cards_controller.h"

#include "core/binary_messenger.h"
#include "data/ports/book_import_service.h"
#include "domain/library_category.h"
#include "support/ai_draft_samples.h"
#include "support/fake_file_picker.h"
#include "support/memory_library_store.h"
#include "support/pump_events.h"
#include "data/failure_sentence.h"

#include <QPromise>

#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The page's questions, answered by the test: each records what was asked and gives the future the
// test set (a dropped one when none is set).
struct FakeAiCardsPrompts : AiCardsPrompts {
    QStringList asked;
    // Answers yes unless a test says otherwise, while the two questions below start without an
    // answer and so behave like a dialog that went away.
    std::optional<QFuture<bool>> confirmAnswer = QtFuture::makeReadyFuture(true);
    std::optional<QFuture<AiLeaveChoice>> leaveAnswer;
    std::optional<QFuture<std::optional<AiPastedText>>> pasteAnswer;

    // Destroying an unfinished QPromise cancels its future, so whoever waits sees it end without a
    // result instead of waiting for ever.
    template <typename T>
    static QFuture<T> orDropped(const std::optional<QFuture<T>>& answer) {
        if (answer) return *answer;
        QPromise<T> dropped;
        dropped.start();
        return dropped.future();  // the promise goes without a result
    }
    // Records the title alone; the other two strings are ignored, so a change in them goes
    // unnoticed here.
    QFuture<bool> confirm(const QString& title, const QString&, const QString&) override {
        asked << title;
        return orDropped(confirmAnswer);
    }
    QFuture<AiLeaveChoice> askLeave() override {
        asked << "leave";
        return orDropped(leaveAnswer);
    }
    QFuture<std::optional<AiPastedText>> askPastedText() override {
        asked << "paste";
        return orDropped(pasteAnswer);
    }
};

// The AI page's controller without a window: an in-memory library with the category "bio", the
// page's questions answered by the test, and a record of every failure, notice and saved deck.
class AiCardsControllerTest : public ::testing::Test {
protected:
    MemoryLibraryStore store;
    MessengerLink link;
    FakeFilePicker picker;
    // Built from `link` and `picker`, so it must be declared after both.
    BookImportService import{link.appSide(), picker};
    FakeAiCardsPrompts prompts;
    // Declared after the store, the import service and the prompts that it is given, so it is
    // destroyed before them.
    std::unique_ptr<AiCardsController> controller;
    QStringList failures;
    QStringList notices;
    QList<SkribDocument> shown;  // the decks handed on after their save

    // "bio" is the one category in the tree. Tests file decks under it, and the failure table
    // relies on "kemija" not being there.
    AiCardsControllerTest() {
        LibraryCategory::Fields f;
        f.id = "bio";
        store.tree.categories = {LibraryCategory("Biologija", 0, f)};
    }

    // May be called again in one test: a new controller then loads from the same store, as when
    // the page is opened anew. The recorded lists are not cleared by it. The clock passed in
    // stands still, so times do not depend on when the test runs.
    void open() {
        controller = std::make_unique<AiCardsController>(
            store, import, prompts,
            [this](const SkribDocument& deck) {
                // Stands in for showing the saved deck; the ready future lets whoever waits for it
                // go on at once.
                shown << deck;
                return QtFuture::makeReadyFuture();
            },
            nullptr, [] { return UtcTime::fromMillis(1'735'689'600'000); });
        // The controller is both sender and context, so these connections end with it when a test
        // resets it or open() replaces it. They are made before load(), so that a failure while
        // loading is recorded too.
        QObject::connect(controller.get(), &AiCardsController::failed, controller.get(),
                         [this](const std::exception_ptr& error) { failures << failureSentence(error); });
        QObject::connect(controller.get(), &AiCardsController::notice, controller.get(),
                         [this](const QString& text) { notices << text; });
        controller->load();
        ASSERT_TRUE(pumpUntil([&] { return !controller->isLoading(); }));
    }
    // A step that failed ends idle as well, so callers check `failures` separately.
    bool idle() { return pumpUntil([&] { return !controller->isBusy(); }); }
};

TEST_F(AiCardsControllerTest, LoadsTheStoredDraftOrStartsANewOne) {
    open();
    // Compared with a default project, so the test does not repeat the wording of the default
    // title.
    EXPECT_EQ(controller->project().title, AiCardsProject().title);
    EXPECT_TRUE(controller->project().drafts.isEmpty());

    store.project = sampleProject();
    open();
    EXPECT_EQ(controller->project().title, "Stanica");
    EXPECT_EQ(controller->project().drafts.size(), 2);
    // Filling the controller from the store must not count as an edit.
    EXPECT_FALSE(controller->hasUnsavedChanges());
}

TEST_F(AiCardsControllerTest, AnEditIsUnsavedUntilSavedForLater) {
    store.project = sampleProject();
    open();
    controller->setQuestion("d1", "Što je živa stanica?");
    EXPECT_TRUE(controller->hasUnsavedChanges());
    EXPECT_EQ(store.project->drafts[0].question, "Što je stanica?") << "written before the save";

    // This text has to come back unchanged through the failed signal and failureSentence().
    // Clearing it further down lets the second save through with the same edit still in place.
    store.failProjectWrites = "Disk je pun.";
    controller->saveForLater();
    ASSERT_TRUE(pumpUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{"Disk je pun."});
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(controller->hasUnsavedChanges()) << "a failed save keeps the edit unsaved";
    EXPECT_EQ(controller->project().drafts[0].question, "Što je živa stanica?");

    store.failProjectWrites.clear();
    controller->saveForLater();
    ASSERT_TRUE(pumpUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{"Nacrt je spremljen."});
    EXPECT_EQ(store.project->drafts[0].question, "Što je živa stanica?");
    EXPECT_FALSE(controller->hasUnsavedChanges());
}

// The sample holds two drafts, one of them approved, so the deck gets one card. Afterwards the
// draft must be gone both from the store and from the controller.
TEST_F(AiCardsControllerTest, SavingTheDeckFilesItAndEndsTheDraft) {
    store.project = sampleProject();
    open();
    controller->setCategory("bio");
    controller->saveDeck();
    ASSERT_TRUE(idle());
    // Checked before the contents, so that a failed save reports its reason and not just a missing
    // document.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
    ASSERT_EQ(store.documents.size(), 1);
    const SkribDocument deck = store.documents.first();
    EXPECT_EQ(deck.title, "Stanica");
    ASSERT_EQ(deck.cards.size(), 1) << "only the approved draft";
    EXPECT_EQ(deck.cards[0].question.text, "Što je stanica?");
    EXPECT_EQ(store.tree.documentCategories.value(deck.id), std::optional<QString>("bio"));
    EXPECT_FALSE(store.project.has_value());
    EXPECT_TRUE(controller->project().drafts.isEmpty());
    EXPECT_EQ(controller->message(), "Skup „Stanica” spremljen je u biblioteci.");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, deck.id);
}

// One point at which saving a deck breaks off. The two fail texts are given to the store as its
// write errors, empty where the write should succeed, and `failure` is the exact sentence the user
// gets.
struct DeckFailureCase {
    const char* name;
    std::optional<QString> categoryId;
    QString failDocuments;
    QString failTree;
    QString failure;
    bool written;  // the deck is in the library and the draft is gone
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AiCardsDeckFailureTest : public AiCardsControllerTest, public ::testing::WithParamInterface<DeckFailureCase> {};

// One flag decides four checks. When written, there is 1 document, no stored project, 0 drafts on
// the page and 1 deck handed on; when not, 0 documents, the project still stored, 2 drafts and
// nothing handed on.
TEST_P(AiCardsDeckFailureTest, AFailedSaveSaysWhyAndKeepsWhatWasNotWritten) {
    const DeckFailureCase& c = GetParam();
    store.project = sampleProject();
    open();
    if (c.categoryId) controller->setCategory(*c.categoryId);
    store.failDocumentWrites = c.failDocuments;
    store.failTreeWrites = c.failTree;
    controller->saveDeck();
    // Waits for both the sentence and the end of the step, so the checks do not read a state that
    // is still changing.
    ASSERT_TRUE(pumpUntil([&] { return !failures.isEmpty() && !controller->isBusy(); }));
    EXPECT_EQ(failures, QStringList{c.failure});
    EXPECT_EQ(store.documents.size(), c.written ? 1 : 0);
    EXPECT_EQ(store.project.has_value(), !c.written);
    EXPECT_EQ(controller->project().drafts.size(), c.written ? 0 : 2);
    EXPECT_EQ(shown.size(), c.written ? 1 : 0);
}

// The cases follow the save from front to back: the category is missing, the deck cannot be
// written, the deck is written but cannot be filed. In the last one the store's own error is not
// what the user reads; the sentence says that the deck is in the library all the same.
INSTANTIATE_TEST_SUITE_P(
    Failures, AiCardsDeckFailureTest,
    ::testing::Values(
        DeckFailureCase{"categoryGone", QStringLiteral("kemija"), {}, {},
                        QStringLiteral("Odabrana kategorija ne postoji."), false},
        DeckFailureCase{"deckWrite", QStringLiteral("bio"), QStringLiteral("Disk je pun."), {},
                        QStringLiteral("Disk je pun."), false},
        DeckFailureCase{"filing", QStringLiteral("bio"), {}, QStringLiteral("Indeks se ne može spremiti."),
                        QStringLiteral("Skup „Stanica” spremljen je u biblioteci, ali nije razvrstan: odabranu "
                                       "kategoriju nije moguće spremiti."),
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiCardsControllerTest, AnAnswerAfterTheControllerIsGoneChangesNothing) {
    store.project = sampleProject();
    open();
    // Held by the test, so that the answer can be given after the controller has been destroyed.
    auto held = std::make_shared<QPromise<AiCardsController::LeaveChoice>>();
    held->start();
    prompts.leaveAnswer = held->future();
    // Without an edit requestLeave() would leave at once and ask nothing.
    controller->setTitle("Stanica i jezgra");
    bool left = false;
    controller->requestLeave([&] { left = true; });
    ASSERT_TRUE(controller->isLeaving());
    controller.reset();
    // Save is the answer that would write to the store, so a late reaction would show up there as
    // the title "Stanica i jezgra".
    held->addResult(AiCardsController::LeaveChoice::Save);
    held->finish();
    // Lets queued continuations run; without this the checks below could pass merely because
    // nothing had had its turn yet.
    pumpEvents();
    EXPECT_FALSE(left);
    EXPECT_EQ(store.project->title, "Stanica") << "nothing saved after the controller went";
}

// Starts three steps one after the other and destroys the controller before the test pumps the
// event loop. Their futures must still finish, or a caller waiting on them would hang.
TEST_F(AiCardsControllerTest, StepsWhoseControllerGoesMeanwhileDoNothingMore) {
    store.project = sampleProject();
    open();
    controller->setQuestion("d1", "Što je živa stanica?");
    QFuture<void> saving = controller->saveForLater();
    QFuture<void> filing = controller->saveDeck();
    QFuture<void> discarding = controller->discardProject();
    controller.reset();
    ASSERT_TRUE(pumpUntilFinished(saving));
    ASSERT_TRUE(pumpUntilFinished(filing));
    ASSERT_TRUE(pumpUntilFinished(discarding));
    pumpEvents();
    EXPECT_TRUE(notices.isEmpty()) << "no notice from a controller that is gone";
    EXPECT_TRUE(store.documents.isEmpty()) << "no deck written after the page went";
    EXPECT_TRUE(shown.isEmpty());
    // The discard question is answered yes by default, so it is the controller's end that keeps
    // the draft here. Whether the edited question reached the store is left open; the test checks
    // the number of drafts.
    ASSERT_TRUE(store.project.has_value()) << "the draft is neither deleted nor discarded";
    EXPECT_EQ(store.project->drafts.size(), 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
}

TEST_F(AiCardsControllerTest, ReplacingTheDraftsAsksAndADeclineKeepsThem) {
    store.project = sampleProject();
    open();
    ChatGptCardResult result;
    result.title = "Jezgra";
    // One draft against the sample's two, so the count alone tells which set is in place.
    result.drafts = {sampleDraft("n1", "Što je jezgrica?", true)};

    prompts.confirmAnswer = QtFuture::makeReadyFuture(false);
    QFuture<bool> declined = controller->importChatGptResult(result);
    ASSERT_TRUE(pumpUntilFinished(declined));
    EXPECT_FALSE(declined.result());
    EXPECT_EQ(controller->project().drafts.size(), 2);

    prompts.confirmAnswer = QtFuture::makeReadyFuture(true);
    // The same result is offered again, and the question must be asked again: a declined import
    // leaves no answer behind.
    QFuture<bool> taken = controller->importChatGptResult(result);
    ASSERT_TRUE(pumpUntilFinished(taken));
    EXPECT_TRUE(taken.result());
    EXPECT_EQ(prompts.asked, QStringList({"Zamijeniti postojeće nacrte?", "Zamijeniti postojeće nacrte?"}));
    EXPECT_EQ(controller->project().title, "Jezgra");
    // An accepted import is written to the store by itself, without saveForLater().
    EXPECT_EQ(store.project->drafts.size(), 1);
    EXPECT_EQ(store.project->drafts[0].question, "Što je jezgrica?");
}

// ---- The page's questions ----

// What each answer of the question before leaving does with an edited title; none: the dialog went away.
struct LeaveCase {
    const char* name;
    std::optional<AiLeaveChoice> answer;
    bool left;
    QString storedTitle;
    QString shownTitle;  // a controller that stays shows the stored title again after a discard
};
// Makes gtest print the case name instead of the raw bytes of the struct. It has to stand in the
// same namespace as the type to be found.
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class AiCardsLeaveTest : public AiCardsControllerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(AiCardsLeaveTest, LeavingWithAnEditAsksAndDoesWhatWasChosen) {
    const LeaveCase& c = GetParam();
    store.project = sampleProject();
    open();
    // A case without an answer leaves the prompt unset, which gives the cancelled future of a
    // dialog that went away.
    if (c.answer) prompts.leaveAnswer = QtFuture::makeReadyFuture(*c.answer);
    controller->setTitle("Stanica i jezgra");
    bool left = false;
    QFuture<void> leaving = controller->requestLeave([&] { left = true; });
    ASSERT_TRUE(pumpUntilFinished(leaving));
    EXPECT_EQ(prompts.asked, QStringList{"leave"});
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(store.project->title, c.storedTitle);
    // Pumped for rather than checked at once, because the title on the page may still change after
    // the leaving step has finished.
    ASSERT_TRUE(pumpUntil([&] { return controller->project().title == c.shownTitle; }))
        << controller->project().title.toStdString();
    // The edit counts as unsaved exactly when page and store differ: after Stay they hold "Stanica
    // i jezgra" and "Stanica", so it is true; after Save both hold the new title, so it is false.
    EXPECT_EQ(controller->hasUnsavedChanges(), c.storedTitle != c.shownTitle);
    // The flag must also drop when the user stays or the dialog goes away, not just after leaving.
    EXPECT_FALSE(controller->isLeaving());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, AiCardsLeaveTest,
                         ::testing::Values(LeaveCase{"Stay", AiLeaveChoice::Stay, false, "Stanica", "Stanica i jezgra"},
                                           LeaveCase{"Discard", AiLeaveChoice::Discard, true, "Stanica", "Stanica"},
                                           LeaveCase{"Save", AiLeaveChoice::Save, true, "Stanica i jezgra",
                                                     "Stanica i jezgra"},
                                           LeaveCase{"DialogGone", std::nullopt, false, "Stanica", "Stanica i jezgra"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiCardsControllerTest, NothingUnsavedLeavesWithoutAsking) {
    store.project = sampleProject();
    open();
    bool left = false;
    controller->requestLeave([&] { left = true; });
    // Checked without pumping: with nothing to save, the callback has to run inside requestLeave()
    // itself.
    EXPECT_TRUE(left);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// What the discard question's answer does; none: the dialog went away.
struct DiscardCase {
    const char* name;
    std::optional<bool> answer;
    bool discarded;
};
void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.name; }

class AiCardsDiscardTest : public AiCardsControllerTest, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(AiCardsDiscardTest, DiscardingAsksFirst) {
    const DiscardCase& c = GetParam();
    store.project = sampleProject();
    open();
    // The missing answer must be set explicitly, because this prompt starts out with a yes that
    // would otherwise discard the draft.
    prompts.confirmAnswer = c.answer ? std::optional(QtFuture::makeReadyFuture(*c.answer)) : std::nullopt;
    QFuture<void> discarding = controller->discardProject();
    ASSERT_TRUE(pumpUntilFinished(discarding));
    EXPECT_EQ(prompts.asked, QStringList{"Obrisati nacrt izrade kartica?"});
    // Only a yes removes the draft, and then from the store and the page alike; a no and a
    // vanished dialog have the same effect.
    EXPECT_EQ(store.project.has_value(), !c.discarded);
    EXPECT_EQ(controller->project().drafts.size(), c.discarded ? 0 : 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, AiCardsDiscardTest,
                         ::testing::Values(DiscardCase{"Yes", true, true}, DiscardCase{"No", false, false},
                                           DiscardCase{"DialogGone", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiCardsControllerTest, APastedTextBecomesASavedSourceAndNoTextAddsNothing) {
    store.project = sampleProject();
    open();
    // Two ways of giving no text: the dialog goes away without a result, or it finishes with an
    // empty optional. Both must leave the sample's single source alone.
    for (const auto& answer : {std::optional<QFuture<std::optional<AiPastedText>>>(),
                               std::optional(QtFuture::makeReadyFuture(std::optional<AiPastedText>()))}) {
        prompts.pasteAnswer = answer;
        QFuture<void> pasting = controller->pasteTextSource();
        ASSERT_TRUE(pumpUntilFinished(pasting));
        EXPECT_EQ(controller->project().sources.size(), 1);
    }
    // The spaces around the label and the text are there to be trimmed: "  Jezgra " is stored as
    // "Jezgra", and the text loses its trailing space.
    prompts.pasteAnswer = QtFuture::makeReadyFuture(std::optional(AiPastedText{"  Jezgra ", "Jezgra nosi DNK. "}));
    QFuture<void> pasting = controller->pasteTextSource();
    ASSERT_TRUE(pumpUntilFinished(pasting));
    EXPECT_EQ(prompts.asked, QStringList({"paste", "paste", "paste"}));
    ASSERT_EQ(store.project->sources.size(), 2);
    EXPECT_EQ(store.project->sources[1].label, "Jezgra");
    EXPECT_EQ(store.project->sources[1].text, "Jezgra nosi DNK.");
    // The new source was saved as part of the step, so nothing is left for a later save.
    EXPECT_FALSE(controller->hasUnsavedChanges());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
}

// ---- Saves the page makes on its own ----

TEST_F(AiCardsControllerTest, AChoiceSavedOnItsOwnSaysAtOnceWhenItsSaveFails) {
    // Each entry changes one setting that the controller saves without being told to. The approval
    // is flipped from its present value, so it is a real change whatever the sample holds.
    const struct {
        const char* name;
        std::function<void(AiCardsController&)> choose;
    } cases[] = {
        {"generation mode", [](AiCardsController& c) { c.setGenerationMode("gemini_manual"); }},
        {"approval", [](AiCardsController& c) { c.setApproved("d2", !c.project().drafts[1].approved); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.project = sampleProject();
        open();
        // The list belongs to the fixture and outlives the controller that open() replaces, so the
        // sentence from the previous case would satisfy the wait below.
        failures.clear();
        store.failProjectWrites = "Disk je pun.";
        c.choose(*controller);
        ASSERT_TRUE(pumpUntil([&] { return !failures.isEmpty(); })) << "said when it fails, not when leaving";
        EXPECT_EQ(failures, QStringList{"Disk je pun."});
        EXPECT_TRUE(controller->hasUnsavedChanges()) << "the choice stays on screen for the next save";
        // The next round opens and loads again and should start with a store that accepts writes.
        store.failProjectWrites.clear();
    }
}

// ---- The status line after reading a source ----

// A source step that reads nothing: cancelled or refused. Failure: what the learner is told, if anything.
struct UnreadSourceCase {
    const char* name;
    // Chooses the step: importOfficeText() when true, importPages() when false.
    bool office;
    std::optional<QString> path;  // none: the dialog was cancelled
    QString failure;
};
void PrintTo(const UnreadSourceCase& c, std::ostream* os) { *os << c.name; }

class AiUnreadSourceTest : public AiCardsControllerTest, public ::testing::WithParamInterface<UnreadSourceCase> {};

TEST_P(AiUnreadSourceTest, TheLineNoLongerSaysThatItReads) {
    const UnreadSourceCase& c = GetParam();
    store.project = sampleProject();
    open();
    picker.openAnswer = c.path;
    // The picker keeps separate answers for one file and for several. Both get the path, so one
    // table serves both steps.
    if (c.path) picker.openManyAnswer = {*c.path};
    QFuture<void> step = c.office ? controller->importOfficeText() : controller->importPages();
    ASSERT_TRUE(pumpUntilFinished(step));
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->message(), "") << "the step is over";
    // Cancelling is not a failure: a case without a sentence expects an empty list, not a list
    // with a blank entry.
    EXPECT_EQ(failures, c.failure.isEmpty() ? QStringList() : QStringList{c.failure});
    EXPECT_EQ(controller->project().sources.size(), 1);
}

// Each step is run once cancelled and once with a file it refuses. A refusal is told through the
// failed signal, while the status line is cleared just as after a cancel.
INSTANTIATE_TEST_SUITE_P(
    Steps, AiUnreadSourceTest,
    ::testing::Values(
        UnreadSourceCase{"OfficeCancelled", true, std::nullopt, ""},
        UnreadSourceCase{"OfficeOldWordRefused", true, "/nema/bilješke.doc",
                         "Podržani su .docx i .pptx. Stari .doc i .ppt moraju se spremiti u moderni format."},
        UnreadSourceCase{"PagesCancelled", false, std::nullopt, ""},
        UnreadSourceCase{"PagesUnnamedRefused", false, "", "Neke odabrane datoteke nije moguće otvoriti."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
