#include "ui/ai/ai_cards_controller.h"

#include "core/binary_messenger.h"
#include "data/host/book_import_service.h"
#include "domain/library_category.h"
#include "support/ai_draft_samples.h"
#include "support/fake_file_picker.h"
#include "support/memory_library_store.h"
#include "support/pump_events.h"
#include "data/failure_sentence.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The AI page's controller without a window: an in-memory library with the category "bio", a
// confirmation answered by the test, and a record of every failure, notice and saved deck.
class AiCardsControllerTest : public ::testing::Test {
protected:
    MemoryLibraryStore store;
    MessengerLink link;
    FakeFilePicker picker;
    BookImportService import{link.appSide(), picker};
    std::unique_ptr<AiCardsController> controller;
    bool confirmAnswer = true;
    QStringList asked;
    QStringList failures;
    QStringList notices;
    QList<SkribDocument> shown;  // the decks handed on after their save

    AiCardsControllerTest() {
        LibraryCategory::Fields f;
        f.id = "bio";
        store.tree.categories = {LibraryCategory("Biologija", 0, f)};
    }

    void open() {
        controller = std::make_unique<AiCardsController>(
            store, import,
            [this](const QString& title, const QString&, const QString&) {
                asked << title;
                return QtFuture::makeReadyFuture(confirmAnswer);
            },
            [this](const SkribDocument& deck) {
                shown << deck;
                return QtFuture::makeReadyFuture();
            },
            nullptr, [] { return UtcTime::fromMillis(1'735'689'600'000); });
        QObject::connect(controller.get(), &AiCardsController::failed, controller.get(),
                         [this](const std::exception_ptr& error) { failures << failureSentence(error); });
        QObject::connect(controller.get(), &AiCardsController::notice, controller.get(),
                         [this](const QString& text) { notices << text; });
        controller->load();
        ASSERT_TRUE(pumpUntil([&] { return !controller->isLoading(); }));
    }
    bool idle() { return pumpUntil([&] { return !controller->isBusy(); }); }
};

TEST_F(AiCardsControllerTest, LoadsTheStoredDraftOrStartsANewOne) {
    open();
    EXPECT_EQ(controller->project().title, AiCardsProject().title);
    EXPECT_TRUE(controller->project().drafts.isEmpty());

    store.project = sampleProject();
    open();
    EXPECT_EQ(controller->project().title, "Stanica");
    EXPECT_EQ(controller->project().drafts.size(), 2);
    EXPECT_FALSE(controller->hasUnsavedChanges());
}

TEST_F(AiCardsControllerTest, AnEditIsUnsavedUntilSavedForLater) {
    store.project = sampleProject();
    open();
    controller->setQuestion("d1", "Što je živa stanica?");
    EXPECT_TRUE(controller->hasUnsavedChanges());
    EXPECT_EQ(store.project->drafts[0].question, "Što je stanica?") << "written before the save";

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

TEST_F(AiCardsControllerTest, SavingTheDeckFilesItAndEndsTheDraft) {
    store.project = sampleProject();
    open();
    controller->setCategory("bio");
    controller->saveDeck();
    ASSERT_TRUE(idle());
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

struct DeckFailureCase {
    const char* name;
    std::optional<QString> categoryId;
    QString failDocuments;
    QString failTree;
    QString failure;
    bool written;  // the deck is in the library and the draft is gone
};

class AiCardsDeckFailureTest : public AiCardsControllerTest, public ::testing::WithParamInterface<DeckFailureCase> {};

TEST_P(AiCardsDeckFailureTest, AFailedSaveSaysWhyAndKeepsWhatWasNotWritten) {
    const DeckFailureCase& c = GetParam();
    store.project = sampleProject();
    open();
    if (c.categoryId) controller->setCategory(*c.categoryId);
    store.failDocumentWrites = c.failDocuments;
    store.failTreeWrites = c.failTree;
    controller->saveDeck();
    ASSERT_TRUE(pumpUntil([&] { return !failures.isEmpty() && !controller->isBusy(); }));
    EXPECT_EQ(failures, QStringList{c.failure});
    EXPECT_EQ(store.documents.size(), c.written ? 1 : 0);
    EXPECT_EQ(store.project.has_value(), !c.written);
    EXPECT_EQ(controller->project().drafts.size(), c.written ? 0 : 2);
    EXPECT_EQ(shown.size(), c.written ? 1 : 0);
}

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
    auto held = std::make_shared<QPromise<AiCardsController::LeaveChoice>>();
    held->start();
    controller->setLeaveQuestion([held] { return held->future(); });
    controller->setTitle("Stanica i jezgra");
    bool left = false;
    controller->requestLeave([&] { left = true; });
    ASSERT_TRUE(controller->isLeaving());
    controller.reset();
    held->addResult(AiCardsController::LeaveChoice::Save);
    held->finish();
    pumpEvents();
    EXPECT_FALSE(left);
    EXPECT_EQ(store.project->title, "Stanica") << "nothing saved after the controller went";
}

TEST_F(AiCardsControllerTest, ReplacingTheDraftsAsksAndADeclineKeepsThem) {
    store.project = sampleProject();
    open();
    ChatGptCardResult result;
    result.title = "Jezgra";
    result.drafts = {sampleDraft("n1", "Što je jezgrica?", true)};

    confirmAnswer = false;
    QFuture<bool> declined = controller->importChatGptResult(result);
    ASSERT_TRUE(pumpUntilFinished(declined));
    EXPECT_FALSE(declined.result());
    EXPECT_EQ(controller->project().drafts.size(), 2);

    confirmAnswer = true;
    QFuture<bool> taken = controller->importChatGptResult(result);
    ASSERT_TRUE(pumpUntilFinished(taken));
    EXPECT_TRUE(taken.result());
    EXPECT_EQ(asked, QStringList({"Zamijeniti postojeće nacrte?", "Zamijeniti postojeće nacrte?"}));
    EXPECT_EQ(controller->project().title, "Jezgra");
    EXPECT_EQ(store.project->drafts.size(), 1);
    EXPECT_EQ(store.project->drafts[0].question, "Što je jezgrica?");
}

}  // namespace
