/*
 * Runs the library's actions against a real file store in a temporary folder, with scripted
 * prompts in place of dialogs. A test queues its answers first, starts an action, waits until its
 * future has finished and the library is idle, and then compares the recorded questions and errors
 * with what the store holds. What was written is read back from the store itself, so a stale
 * library state cannot hide a missing write. Refusals shown to the user arrive in the prompts'
 * errors, while failures signalled by the library state are gathered separately in the fixture.
 */
#include "ui/library/library_actions.h"

#include "data/library/library_state.h"
#include "data/store/file_library_repository.h"
#include "data/transfer/document_transfer.h"
#include "support/document_samples.h"
#include "support/fake_file_picker.h"
#include "support/library_folder.h"
#include "support/pump_events.h"
#include "ui/home/home_test_support.h"
#include "ui/library/library_location.h"
#include "ui/library/library_prompts.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <deque>
#include <memory>
#include <variant>

namespace {

// Answers the library's questions in the user's place and records them. Each question takes the
// next answer queued for its kind; with none queued, its dialog goes away unanswered. With `hold`,
// a question waits until the test answers it.
class FakeLibraryPrompts : public LibraryPrompts {
public:
    QStringList questions;  // "title: message" of each question, in order
    // An entry of nullopt is still an answer: its future carries a result. That differs from an
    // empty queue, whose future ends with no result at all.
    std::deque<std::optional<CategoryDraft>> drafts;
    std::deque<std::optional<QString>> choices;
    std::deque<bool> confirmations;
    QList<QList<ChoiceOption>> offered;  // the options of each choice
    QStringList messages;
    QStringList errors;
    bool hold = false;
    // Null until a confirmation is asked under hold. The test must answer through this promise,
    // and a second held question would replace it.
    std::unique_ptr<QPromise<bool>> held;

    QFuture<std::optional<CategoryDraft>> askCategory(const QString& title, std::function<QList<ThumbnailChoice>()>,
                                                      const std::optional<LibraryCategory>& editing) override {
        // For a new category the part after the colon is empty, so the record ends in a space, as
        // in "Nova tema: ".
        questions << title + ": " + (editing ? editing->name() : QString());
        return answer(drafts);
    }
    QFuture<std::optional<QString>> choose(const QString& title, const QList<ChoiceOption>& options) override {
        questions << title + ": ";
        offered << options;
        return answer(choices);
    }
    QFuture<bool> confirm(const QString& title, const QString& message, const QString&) override {
        questions << title + ": " + message;
        // Only confirmations heed hold. The question is recorded before this branch, and a queued
        // confirmation stays in its queue.
        if (hold) {
            held = std::make_unique<QPromise<bool>>();
            held->start();
            return held->future();
        }
        return answer(confirmations);
    }
    QFuture<std::optional<PackShareChoice>> askPackShare(const LibraryOrganization&, const QList<SkribDocument>&,
                                                         const QString& categoryId) override {
        questions << "pack: " + categoryId;
        // This queue is local and empty, so a test cannot script an answer: the pack dialog goes
        // away each time.
        std::deque<std::optional<PackShareChoice>> none;
        return answer(none);
    }
    QFuture<void> showShare(const ShareOffer& offer) override {
        questions << "share: " + offer.fileName;
        return gone<void>();
    }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const std::exception& error) override { errors << QString::fromUtf8(error.what()); }

private:
    // A question whose dialog went away: its future ends without a result.
    template <typename T>
    static QFuture<T> gone() {
        // Finishing explicitly matters: a QPromise destroyed while unfinished cancels its future,
        // whereas this one ends finished, not cancelled, with a result count of zero.
        QPromise<T> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }
    template <typename T>
    static QFuture<T> answer(std::deque<T>& queued) {
        if (queued.empty()) return gone<T>();
        // The front entry is copied into the future before it is popped, since the reference to it
        // dies with the pop.
        QFuture<T> ready = QtFuture::makeReadyFuture(queued.front());
        queued.pop_front();
        return ready;
    }
};

// The library's actions over its state, on a library in a temporary folder, with fake prompts and
// no window: an area "Biologija" with a topic "Stanica", a deck filed in the topic and one unfiled.
class LibraryActionsTest : public ::testing::Test {
protected:
    // Declaration order counts. The store is opened from the folder, and the location and the
    // actions refer to objects above them; destruction runs in reverse, so the actions go before
    // everything they were given.
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeHost host;
    OutsideFiles files;
    DocumentTransfer transfer{host.integration, [this] { return files.dir.path(); },
                              std::make_shared<FakeFilePicker>()};
    FakeLibraryPrompts prompts;
    LibraryState library{*store};
    LibraryLocation location{library};
    std::unique_ptr<LibraryActions> actions;
    // Texts of errors the library state signals through actionFailed, as opposed to those an
    // action shows through the prompts.
    QStringList failures;

    void SetUp() override {
        // The order is fixed: the categories are stored before a deck is filed under "topic", and
        // each write is waited for. The library starts last, so its first read finds the whole
        // tree and both decks.
        LibraryOrganization tree;
        tree.categories = {category("area", "Biologija", std::nullopt), category("topic", "Stanica", QString("area"))};
        store->saveOrganization(tree).waitForFinished();
        store->save(deck("deck-a", "Anatomija")).waitForFinished();
        store->assignDocument("deck-a", QString("topic")).waitForFinished();
        store->save(deck("deck-b", "Botanika")).waitForFinished();
        actions = std::make_unique<LibraryActions>(library, location, *store, transfer, prompts);
        // Connected before start() so that a failure of the first read is caught too. The signal
        // carries an exception_ptr, whose text can only be reached by throwing it again.
        QObject::connect(&library, &LibraryState::actionFailed, [this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
            }
        });
        library.start();
        ASSERT_TRUE(pumpUntil([&] { return !library.isBusy(); }));
    }

    // Runs an action to its end and waits for the library to be read again.
    void run(const QFuture<void>& action) {
        // A failed ASSERT leaves only this helper; the test body goes on after it.
        ASSERT_TRUE(pumpUntilFinished(action));
        ASSERT_TRUE(pumpUntil([&] { return !library.isBusy(); }));
    }

    // The stored tree as "name<parent" ("-" at the top level), in stored order.
    QStringList storedTree() {
        const LibraryOrganization tree = store->organization().result();
        QStringList rows;
        for (const LibraryCategory& c : tree.categories) {
            const auto parent = tree.category(c.parentId());
            rows << c.name() + "<" + (parent ? parent->name() : QString("-"));
        }
        return rows;
    }
    std::optional<QString> filing(const QString& deckId) {
        return store->organization().result().documentCategories.value(deckId);
    }
};

TEST_F(LibraryActionsTest, ANewCategoryIsMadeAtTheLevelShown) {
    // The level shown decides the parent: with "area" open, the new category is stored under
    // "Biologija" and comes last in the tree.
    location.set(QString("area"));
    prompts.drafts.push_back(CategoryDraft{"Genetika", {}, std::nullopt});
    run(actions->createCategory());
    EXPECT_EQ(prompts.questions, QStringList{"Nova tema: "}) << "the dialog is named after the level";
    EXPECT_EQ(storedTree(), (QStringList{"Biologija<-", "Stanica<Biologija", "Genetika<Biologija"}));
    EXPECT_TRUE(library.organization().category(library.organization().categories.last().id()))
        << "the library is read again afterwards";
}

TEST_F(LibraryActionsTest, ANameTheLevelHoldsAlreadyIsRefusedBeforeAnythingIsWritten) {
    // The location is still the top level here, where the area "Biologija" already stands.
    prompts.drafts.push_back(CategoryDraft{"Biologija", {}, std::nullopt});
    run(actions->createCategory());
    EXPECT_EQ(prompts.errors, QStringList{"Kategorija s tim nazivom već postoji ovdje."});
    EXPECT_EQ(storedTree(), (QStringList{"Biologija<-", "Stanica<Biologija"}));

    // Moving the topic to the top level, beside an area of the same name.
    prompts.drafts.push_back(CategoryDraft{"Biologija", {}, std::nullopt});
    location.set(QString("area"));
    // This rename succeeds, because names are compared within one level: inside the area no other
    // topic is called "Biologija", and the parent's own name does not count.
    run(actions->renameCategory("topic"));
    // The top level has no category id, so the choice dialog stands for it with this value.
    prompts.choices.push_back(QString("__top_level__"));
    run(actions->moveCategory("topic"));
    // The first error comes from the creation and the second from the move; the rename between
    // them added none.
    EXPECT_EQ(prompts.errors, (QStringList{"Kategorija s tim nazivom već postoji ovdje.",
                                           "Kategorija s tim nazivom već postoji tamo."}));
    EXPECT_EQ(storedTree(), (QStringList{"Biologija<-", "Biologija<Biologija"}));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LibraryActionsTest, DeletingACategoryTellsWhatMovesAndKeepsItsDecks) {
    // The area holds no deck directly. The count of 1 in the question is deck-a, filed in the
    // topic below it; deck-b is unfiled and so is not counted.
    prompts.confirmations.push_back(true);
    run(actions->deleteCategory("area"));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(),
              QString::fromUtf8("Obrisati kategoriju?: Kategorija „Biologija” i njezine podkategorije bit će obrisana. "
                                "1 skup bit će premješteno u Nerazvrstano; kartice i napredak neće biti obrisani."));
    EXPECT_TRUE(storedTree().isEmpty());
    EXPECT_EQ(filing("deck-a"), std::nullopt);
    EXPECT_EQ(library.documents().size(), 2);
}

TEST_F(LibraryActionsTest, ADeckMovesToTheCategoryChosenAmongTheIndentedTree) {
    const SkribDocument b = deck("deck-b", "Botanika");
    prompts.choices.push_back(QString("topic"));
    run(actions->moveDocument(b));
    ASSERT_EQ(prompts.offered.size(), 1);
    QStringList labels;
    // The unfiled entry comes first, then the tree with two spaces for each level of depth: none
    // for the area, two for its topic.
    for (const ChoiceOption& option : prompts.offered.first()) labels << option.label;
    EXPECT_EQ(labels, (QStringList{"Nerazvrstano", "Biologija", "  Stanica"}));
    EXPECT_EQ(filing("deck-b"), std::optional<QString>("topic"));
}

// Every action that asks first changes nothing when its dialog goes away unanswered.
TEST_F(LibraryActionsTest, AQuestionThatGoesAwayChangesNothing) {
    const SkribDocument a = deck("deck-a", "Anatomija");
    // The lambdas bring two kinds of return value to one type: the share actions give a QFuture
    // directly, the others an object with future(). Each action starts only when its lambda is
    // called, after the case before it has ended.
    const struct {
        const char* what;
        std::function<QFuture<void>()> action;
    } cases[] = {
        {"new category", [&] { return actions->createCategory().future(); }},
        {"rename", [&] { return actions->renameCategory("area").future(); }},
        {"move category", [&] { return actions->moveCategory("topic").future(); }},
        {"delete category", [&] { return actions->deleteCategory("area").future(); }},
        {"move deck", [&] { return actions->moveDocument(a).future(); }},
        {"delete deck", [&] { return actions->deleteDocument(a).future(); }},
        {"share area", [&] { return actions->shareCategory("area"); }},
        {"share deck", [&] { return actions->shareDocument(a); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompts keep their records across the cases, so only the growth is checked: the
        // third case starts with 2 questions and must end with 3.
        const int asked = int(prompts.questions.size());
        run(c.action());
        EXPECT_EQ(prompts.questions.size(), asked + 1);
        EXPECT_EQ(storedTree(), (QStringList{"Biologija<-", "Stanica<Biologija"}));
        EXPECT_EQ(filing("deck-a"), std::optional<QString>("topic"));
        EXPECT_EQ(store->list().result().size(), 2);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(LibraryActionsTest, NothingIsAskedWhileTheLibraryIsBusy) {
    // A guarded action whose future the test controls keeps the library busy until
    // running.finish().
    QPromise<void> running;
    running.start();
    QFuture<void> other = library.guarded([&running] { return running.future(); });
    // Both futures must be finished on return, without a turn of the event loop. The events are
    // pumped afterwards so that a question asked late would still be noticed.
    EXPECT_TRUE(actions->createCategory().future().isFinished());
    EXPECT_TRUE(actions->deleteDocument(deck("deck-a", "Anatomija")).future().isFinished());
    pumpEvents();
    EXPECT_TRUE(prompts.questions.isEmpty());
    running.finish();
    // The guarded action refers to the local promise, so it is brought to its end before the test
    // returns.
    ASSERT_TRUE(pumpUntilFinished(other));
}

TEST_F(LibraryActionsTest, TheirEndStopsAnActionWaitingForItsAnswer) {
    prompts.hold = true;
    QFuture<void> deleting = actions->deleteDocument(deck("deck-b", "Botanika")).future();
    // No events have been pumped yet, so the question must be asked within the call itself.
    ASSERT_NE(prompts.held, nullptr);
    actions.reset();
    // The answer is yes on purpose: had anything been left running, the deck would now be deleted
    // and the store would list 1 instead of 2. The promise belongs to the prompts, so it outlives
    // the actions.
    prompts.held->addResult(true);
    prompts.held->finish();
    pumpEvents();
    EXPECT_TRUE(deleting.isCanceled());
    EXPECT_FALSE(library.isBusy());
    EXPECT_EQ(store->list().result().size(), 2) << "nothing runs on once the actions are gone";
}

TEST_F(LibraryActionsTest, ResettingADeckStartsANewRunAndSaysSo) {
    const SkribDocument b = deck("deck-b", "Botanika");
    // The session, with one card revealed and answered, goes straight into the store. The library
    // learns of it only through the reload that follows.
    store->saveSession(StudySession::start(b).reveal().answer(true)).waitForFinished();
    run(library.reload());
    run(actions->resetDocumentProgress(b));
    EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8("Napredak skupa „Botanika” vraćen je na početak.")});
    // Resetting leaves a session in place rather than removing it, and all of the deck's cards
    // remain in it.
    ASSERT_TRUE(library.session("deck-b").has_value());
    EXPECT_EQ(library.session("deck-b")->remaining().size(), b.cards.size());
}

}  // namespace
