/*
 * Tests the editor's controller without a window, following edits from the working copy to the
 * library store. FakeEditorPrompts answers the questions a user would be asked, HeldPicker stands
 * in for the file dialog, and an in-memory store counts writes and can be told to fail them. Work
 * in the controller ends on later turns of the event loop, so a test starts a step, waits with
 * idle or pumpUntil, and only then looks at store and prompts. Several tests destroy the
 * controller in the middle of a step, to show that late answers no longer reach it.
 */
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_categories.h"
#include "ui/editor/editor_cover.h"
#include "ui/editor/editor_side_media.h"

#include "data/ports/windows_integration.h"
#include "data/transfer/document_transfer.h"
#include "domain/library_category.h"
#include "support/document_samples.h"
#include "support/fake_file_picker.h"
#include "support/fake_media_host.h"
#include "support/memory_library_store.h"
#include "support/picture_builder.h"
#include "support/pump_events.h"
#include "data/failure_sentence.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers the editor's questions in the user's place and records what the editor showed. A
// confirmation can be held open until the test answers it.
class FakeEditorPrompts : public EditorPrompts {
public:
    // Read when the question is asked, so a test sets it before the step that asks.
    bool confirmAnswer = true;
    bool holdConfirm = false;
    // Set only while a question is held open; tests wait for it to become non-null to know that
    // the question was asked.
    std::shared_ptr<QPromise<bool>> heldConfirm;
    // Empty stands for a user who cancels the dialog for a new category.
    std::optional<NewCategoryAnswer> newCategory;
    QStringList asked;   // the titles of the confirmations, in order
    QStringList errors;  // every failure shown, as its sentence
    // Only counted, nothing really closes, so a test can still inspect the controller after a save
    // or a discard.
    int closes = 0;

    // Needs a question that is being held and fails the test otherwise.
    void answerHeld(bool yes) {
        ASSERT_NE(heldConfirm, nullptr);
        // The member is emptied before the answer goes out, because finishing the promise may run
        // code that asks again and fills it anew.
        auto promise = std::exchange(heldConfirm, nullptr);
        promise->addResult(yes);
        promise->finish();
    }

    QFuture<bool> confirm(const QString& title, const QString&, const QString&) override {
        asked << title;
        if (!holdConfirm) return QtFuture::makeReadyFuture(confirmAnswer);
        heldConfirm = std::make_shared<QPromise<bool>>();
        // Started but not finished, so the future stays pending until answerHeld. A second
        // question held meanwhile would replace this promise, and a QPromise destroyed unfinished
        // cancels its future.
        heldConfirm->start();
        return heldConfirm->future();
    }
    void showError(const std::exception_ptr& error) override { errors << failureSentence(error); }
    // Gives the picture back as if the user had applied it unchanged; editAudio does the same for
    // a clip, so the picked file itself travels on to the card.
    QFuture<std::optional<CardSide>> crop(const CardSide& picture) override {
        return QtFuture::makeReadyFuture(std::optional<CardSide>(picture));
    }
    QFuture<std::optional<CardSide>> editAudio(const CardSide& clip) override {
        return QtFuture::makeReadyFuture(std::optional<CardSide>(clip));
    }
    // An empty optional is the answer of a user who backs out, as in the two fakes for the image
    // address and the card image below.
    QFuture<std::optional<CardSide>> record() override { return QtFuture::makeReadyFuture(std::optional<CardSide>()); }
    QFuture<std::optional<NewCategoryAnswer>> askNewCategory(int, const QList<FlatCategory>&,
                                                             const std::optional<QString>&) override {
        return QtFuture::makeReadyFuture(newCategory);
    }
    QFuture<std::optional<QString>> askImageUrl() override { return QtFuture::makeReadyFuture(std::optional<QString>()); }
    QFuture<std::optional<CardImage>> chooseCardImage(const QList<CardImage>&) override {
        return QtFuture::makeReadyFuture(std::optional<CardImage>());
    }
    void closeAfterFrame() override { ++closes; }
};

// The editor's controller without a window: an in-memory library holding Biologija > Stanica,
// fake prompts, and a transfer whose file dialogs are never answered.
class EditorControllerTest : public ::testing::Test {
protected:
    MemoryLibraryStore store;
    FakeEditorPrompts prompts;
    QTemporaryDir temp;
    MessengerLink link;
    // Built from link, which therefore has to be declared before it.
    WindowsIntegration integration{link.appSide()};
    std::shared_ptr<HeldPicker> picker = std::make_shared<HeldPicker>();
    // Declared last and so destroyed first: the controller uses the store, the prompts and the
    // transfer's folder above, which must outlive it.
    std::unique_ptr<EditorController> controller;

    EditorControllerTest() {
        // Two categories, the second a child of the first. Tests that count categories or look for
        // name clashes rely on exactly these.
        store.tree.categories = {samples::category("bio", "Biologija", std::nullopt), samples::category("stanica", "Stanica", "bio")};
    }

    // Makes the controller and waits until it has read the tree.
    void open(std::optional<SkribDocument> deck, std::optional<QString> categoryId = std::nullopt) {
        controller = std::make_unique<EditorController>(store, std::move(deck), std::move(categoryId),
                                                        DocumentTransfer(integration, [this] { return temp.path(); }, picker),
                                                        prompts);
        // Until the tree has been read, the preselected category has not been checked against it,
        // so no test may look at the selection earlier.
        ASSERT_TRUE(pumpUntil([&] { return !controller->categories().isLoading(); }));
    }
    // Returns false if the controller is still busy when the wait runs out, so callers wrap it in
    // an assertion.
    bool idle() { return pumpUntil([&] { return !controller->isBusy(); }); }
    // A borrowed pointer: the controller's list shares ownership of the card, and this pointer
    // does not keep it alive once the list lets go.
    const SkribCard* card(int index) const { return controller->cards()[index].get(); }
};

struct PreselectionCase {
    const char* name;
    std::optional<QString> given;
    // The id expected after loading; a deck without a category has the id unfiled rather than an
    // empty optional.
    QString selected;
};

// Pairs the fixture with the table of cases, so each case starts with a fresh store and
// controller.
class EditorControllerPreselectionTest : public EditorControllerTest,
                                         public ::testing::WithParamInterface<PreselectionCase> {};

TEST_P(EditorControllerPreselectionTest, LoadingTheTreeKeepsOnlyACategoryThatExists) {
    const PreselectionCase& c = GetParam();
    open(std::nullopt, c.given);
    EXPECT_EQ(controller->categories().selectedId(), c.selected);
    EXPECT_EQ(controller->categories().organization().categories.size(), 2);
    // Falling back from an unknown category to unfiled is not an edit by the user and must not
    // lead to a question on leaving.
    EXPECT_FALSE(controller->isDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Preselections, EditorControllerPreselectionTest,
    ::testing::Values(PreselectionCase{"existing", QStringLiteral("stanica"), QStringLiteral("stanica")},
                      PreselectionCase{"missing", QStringLiteral("kemija"), EditorCategories::unfiled},
                      PreselectionCase{"none", std::nullopt, EditorCategories::unfiled}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorControllerTest, EditsReachTheStoreOnlyWithTheSaveAndTheDeckIsFiled) {
    open(samples::deck(2));
    // The spaces around the title are there to be trimmed: the stored title below has none.
    controller->setField(EditorController::Field::title, QStringLiteral("  Stanice  "));
    // The flag true selects the answer side, and the bold range 0 to 6 covers the six letters of
    // the first word.
    controller->setSideText(card(1), true, QStringLiteral("Jezgra i citoplazma"), {{0, 6}});
    controller->categories().select(QStringLiteral("stanica"));
    EXPECT_TRUE(controller->isDirty());
    EXPECT_EQ(store.documentWrites, 0) << "the stored deck is never edited in place";

    controller->save();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(store.documents.contains("deck-1"));
    const SkribDocument stored = store.documents.value("deck-1");
    EXPECT_EQ(stored.title, "Stanice");
    EXPECT_EQ(stored.cards[1].answer.text, "Jezgra i citoplazma");
    EXPECT_EQ(stored.cards[1].answer.boldRanges, BoldRanges({{0, 6}}));
    // The card that was not edited is stored with its old answer.
    EXPECT_EQ(stored.cards[0].answer.text, "Odgovor 1");
    // The category is kept in the library's tree and not in the document, so a save has to write
    // both.
    EXPECT_EQ(store.tree.documentCategories.value("deck-1"), std::optional<QString>("stanica"));
    EXPECT_FALSE(controller->isDirty());
    EXPECT_TRUE(controller->allowsPop());
    EXPECT_EQ(prompts.closes, 1);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(" | ").toStdString();
}

TEST_F(EditorControllerTest, TextForACardThatWasRemovedChangesNothing) {
    open(samples::deck(2));
    // Holding a share keeps the removed card alive, so its address stays valid and cannot be taken
    // by another card before the late edit below.
    const std::shared_ptr<const SkribCard> removed = controller->cards()[0];
    controller->removeCard(removed.get());
    ASSERT_TRUE(pumpUntil([&] { return controller->cards().size() == 1; }));
    controller->setSideText(removed.get(), false, QStringLiteral("kasno"), {});
    EXPECT_EQ(controller->workingCopy().cards.size(), 1);
    // The card left over is the second one, and the late text must not have landed on it.
    EXPECT_EQ(controller->workingCopy().cards[0].question.text, "Pitanje 2");
}

TEST_F(EditorControllerTest, AFailedSaveKeepsTheEditsAndARetryStoresThem) {
    open(samples::deck(2));
    controller->setField(EditorController::Field::title, QStringLiteral("Stanice"));
    // The text serves both as the switch that makes writes fail and as the sentence shown to the
    // user; clearing it lets writes succeed again.
    store.failDocumentWrites = QStringLiteral("Disk je pun.");
    controller->save();
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.errors, QStringList{"Disk je pun."});
    // After a failed write the deck still counts as changed and the editor stays open, so the
    // edits can be saved again.
    EXPECT_TRUE(controller->isDirty());
    EXPECT_FALSE(controller->mayClose());
    EXPECT_EQ(prompts.closes, 0);
    EXPECT_TRUE(store.documents.isEmpty());

    store.failDocumentWrites.clear();
    controller->save();
    ASSERT_TRUE(idle());
    EXPECT_EQ(store.documents.value("deck-1").title, "Stanice");
    EXPECT_EQ(prompts.closes, 1);
}

TEST_F(EditorControllerTest, ACopyWrittenBeforeItsFilingFailedIsWrittenOverByTheRetry) {
    open(samples::deck(2), QStringLiteral("stanica"));
    // The document is written before the tree, so this failure strikes halfway: the copy is
    // already stored but not yet filed.
    store.failTreeWrites = QStringLiteral("Indeks se ne može spremiti.");
    controller->saveAsCopy();
    ASSERT_TRUE(idle());
    ASSERT_EQ(prompts.errors, QStringList{"Indeks se ne može spremiti."});
    ASSERT_EQ(store.documents.size(), 1);
    // firstKey needs a map that is not empty, which the assertion above has made sure of.
    const QString copyId = store.documents.firstKey();
    EXPECT_NE(copyId, "deck-1");

    store.failTreeWrites.clear();
    // The retry has to remember the id of the first attempt; a fresh id would leave the unfiled
    // copy behind as a duplicate.
    controller->saveAsCopy();
    ASSERT_TRUE(idle());
    EXPECT_EQ(store.documents.keys(), QStringList{copyId}) << "a second copy was added";
    EXPECT_EQ(store.tree.documentCategories.value(copyId), std::optional<QString>("stanica"));
    EXPECT_EQ(prompts.closes, 1);
}

TEST_F(EditorControllerTest, ANewCategoryIsStoredAndChosen) {
    open(samples::deck(1));
    prompts.newCategory = NewCategoryAnswer{QStringLiteral(" Organeli "), QStringLiteral("stanica")};
    // The number matches the depth of the new category: Biologija is at 0, Stanica at 1, and this
    // one below Stanica at 2.
    controller->categories().create(2);
    // Waits for the write and for the end of the step, because the store may have been written
    // before the controller has taken over the new tree.
    ASSERT_TRUE(pumpUntil([&] { return store.treeWrites == 1 && !controller->isBusy(); }));
    // Looked up by the selected id, so this finds the new category only if it was also chosen.
    const std::optional<LibraryCategory> made =
        controller->categories().organization().category(controller->categories().selectedId());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->name(), "Organeli");
    EXPECT_EQ(made->parentId(), std::optional<QString>("stanica"));
    EXPECT_TRUE(store.tree.category(made->id()).has_value());
    EXPECT_TRUE(controller->isDirty()) << "the choice is the deck's own change";
    EXPECT_TRUE(store.documents.isEmpty()) << "only the category reaches the store before a save";
}

struct CategoryErrorCase {
    const char* name;
    NewCategoryAnswer answer;
    QString error;
};

class EditorControllerCategoryErrorTest : public EditorControllerTest,
                                          public ::testing::WithParamInterface<CategoryErrorCase> {};

// Covers three refusals: a name that differs from a sibling's only in upper and lower case, a name
// of spaces alone, and a parent that is not in the tree. Each must show its own sentence and write
// nothing.
TEST_P(EditorControllerCategoryErrorTest, ARefusedNameChangesNothing) {
    const CategoryErrorCase& c = GetParam();
    open(samples::deck(1));
    prompts.newCategory = c.answer;
    // Depth 1 for a name with a parent and 0 for one at the top, matching the answer the prompt
    // will give.
    controller->categories().create(c.answer.parentId ? 1 : 0);
    ASSERT_TRUE(pumpUntil([&] { return !prompts.errors.isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompts.errors, QStringList{c.error});
    EXPECT_EQ(store.treeWrites, 0);
    EXPECT_EQ(controller->categories().selectedId(), EditorCategories::unfiled);
    EXPECT_EQ(controller->categories().organization().categories.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EditorControllerCategoryErrorTest,
    ::testing::Values(
        CategoryErrorCase{"taken", {QStringLiteral("STANICA"), QStringLiteral("bio")},
                          QStringLiteral("Ovaj naziv već postoji na odabranoj razini.")},
        CategoryErrorCase{"blank", {QStringLiteral("   "), std::nullopt}, QStringLiteral("Upiši naziv.")},
        CategoryErrorCase{"parentGone", {QStringLiteral("Biljke"), QStringLiteral("kemija")},
                          QStringLiteral("Nadređena kategorija više ne postoji.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorControllerTest, LeavingWithChangesAsksAndADiscardClosesWithoutWriting) {
    open(samples::deck(2));
    controller->setField(EditorController::Field::title, QStringLiteral("Stanice"));
    prompts.confirmAnswer = false;
    controller->leave();
    ASSERT_TRUE(pumpUntil([&] { return prompts.asked.size() == 1; }));
    // Gives a close that should not happen the time to arrive; without this the zero below could
    // simply be read too early.
    pumpEvents();
    EXPECT_EQ(prompts.closes, 0);
    EXPECT_FALSE(controller->mayClose());

    prompts.confirmAnswer = true;
    controller->leave();
    ASSERT_TRUE(pumpUntil([&] { return prompts.closes == 1; }));
    // The same question twice: refusing once neither discards the changes nor silences the next
    // question.
    EXPECT_EQ(prompts.asked, QStringList({"Odbaciti promjene?", "Odbaciti promjene?"}));
    // After the discard the editor may close although nothing was written.
    EXPECT_TRUE(controller->mayClose());
    EXPECT_EQ(store.documentWrites, 0);
}

// One way of getting a file into the deck, described by how to start it and where its result is
// found, so the three tests below can run on each.
struct MediaStepCase {
    const char* name;
    // The returned future is not used by the tests; they follow the step through isBusy.
    std::function<QFuture<void>(EditorController&)> start;
    // What the working copy shows once the picked file arrived.
    std::function<SharedBytes(const EditorController&)> stored;
    const char* fileName;
    // A function and not the bytes, so the content is made when a test writes the file and not
    // when the cases are registered.
    std::function<QByteArray()> content;
};

class EditorControllerMediaStepTest : public EditorControllerTest, public ::testing::WithParamInterface<MediaStepCase> {
protected:
    // The case's file in the test's folder, as the file dialog would give it.
    QString written() {
        const QString path = temp.filePath(QString::fromLatin1(GetParam().fileName));
        QFile file(path);
        // An empty path tells the caller that the file could not be made.
        if (!file.open(QIODevice::WriteOnly)) return {};
        // The file is closed, and so written out in full, when the function returns and the QFile
        // goes out of scope.
        file.write(GetParam().content());
        return path;
    }
};

TEST_P(EditorControllerMediaStepTest, AFileThatCannotBeReadEndsTheStepWithItsSentence) {
    const MediaStepCase& c = GetParam();
    open(samples::deck(2));
    c.start(*controller);
    // The step counts as busy from the moment it starts, while its dialog is still waiting for an
    // answer.
    EXPECT_TRUE(controller->isBusy());
    ASSERT_EQ(picker->opened, 1);
    // The prefix makes a name that was never written to the folder, so the dialog succeeds and the
    // reading fails.
    picker->answer(temp.filePath(QStringLiteral("nema-") + QString::fromLatin1(c.fileName)));
    ASSERT_TRUE(idle());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_FALSE(prompts.errors.first().isEmpty());
    EXPECT_TRUE(c.stored(*controller).isNull());
    // A step that failed must leave the deck as it was, without marking it as changed.
    EXPECT_FALSE(controller->isDirty());
}

TEST_P(EditorControllerMediaStepTest, ThePickedFileReachesTheWorkingCopy) {
    const MediaStepCase& c = GetParam();
    open(samples::deck(2));
    const QString path = written();
    ASSERT_FALSE(path.isEmpty());
    c.start(*controller);
    picker->answer(path);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(" | ").toStdString();
    EXPECT_FALSE(c.stored(*controller).isNull());
    EXPECT_TRUE(controller->isDirty());
}

TEST_P(EditorControllerMediaStepTest, AStepWaitingOnItsDialogEndsWithTheController) {
    const MediaStepCase& c = GetParam();
    open(samples::deck(2));
    const QString path = written();
    c.start(*controller);
    // The dialog must already be open, since the point is to end the controller while the step
    // waits for it.
    ASSERT_EQ(picker->opened, 1);
    // Under the sanitizer a step that ran on would touch the controller after its end.
    controller.reset();
    picker->answer(path);
    // The file is read on a worker; its answer then comes through the event loop.
    for (int round = 0; round < 3; ++round) {
        // First the worker finishes, then the loop delivers its answer. Handling that answer could
        // start more work in the pool, hence more than one round.
        QThreadPool::globalInstance()->waitForDone();
        pumpEvents();
    }
    // The prompts belong to the fixture and outlive the controller, so an error reported too late
    // would show up here.
    EXPECT_TRUE(prompts.errors.isEmpty());
}

QByteArray png() { return pictures::encoded(pictures::filled(64, 48, QColor(0x30, 0x90, 0x60)), "PNG"); }

// The side cases differ in card and side on purpose: the image goes to the answer of the second
// card, the sound to the question of the first. A step that ignored either argument would fail one
// of them.
INSTANTIATE_TEST_SUITE_P(
    EditorSteps, EditorControllerMediaStepTest,
    ::testing::Values(
        MediaStepCase{"cover", [](EditorController& e) { return e.cover().pickFromFile(); },
                      [](const EditorController& e) { return e.deck().thumbnail; }, "naslovna.png", png},
        MediaStepCase{"sideImage",
                      [](EditorController& e) { return e.sideMedia().pickImage(e.cards()[1].get(), true); },
                      [](const EditorController& e) { return e.cards()[1]->answer.image; }, "slika.png", png},
        MediaStepCase{"sideAudio",
                      [](EditorController& e) { return e.sideMedia().pickAudio(e.cards()[0].get(), false); },
                      [](const EditorController& e) { return e.cards()[0]->question.audio; }, "zvuk.wav",
                      [] { return FakeMediaHost::wav(1500); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorControllerTest, AnAnswerThatComesAfterTheControllerIsGoneDoesNothing) {
    open(samples::deck(2));
    // Keeps the question open so that the controller can be destroyed between question and answer.
    prompts.holdConfirm = true;
    bool discarded = false;
    controller->setField(EditorController::Field::title, QStringLiteral("Stanice"));
    controller->askDiscard([&] { discarded = true; });
    // The controller may only be destroyed once the question is really pending, otherwise there
    // would be no late answer to test.
    ASSERT_TRUE(pumpUntil([&] { return prompts.heldConfirm != nullptr; }));
    controller.reset();
    // The promise is held by the prompts, so it can still be answered yes after the controller
    // that asked is gone; the callback must not run.
    prompts.answerHeld(true);
    pumpEvents();
    EXPECT_FALSE(discarded);
}

TEST_F(EditorControllerTest, ADiscardThatDestroysTheControllerEndsThere) {
    open(samples::deck(2));
    controller->setField(EditorController::Field::title, QStringLiteral("Stanice"));
    bool discarded = false;
    // The callback destroys the controller that is just calling it, as closing the editor's page
    // may do. The flag is a local of the test, so it stays valid after that.
    controller->askDiscard([&] {
        discarded = true;
        controller.reset();
    });
    ASSERT_TRUE(pumpUntil([&] { return discarded; }));
    // Lets whatever was queued before the destruction run now, while the test is still watching.
    pumpEvents();
    EXPECT_EQ(controller, nullptr);
}

}  // namespace
