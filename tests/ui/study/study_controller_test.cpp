/*
 * Drives StudyController without a page: a counting store takes its saves, and a fake set of
 * prompts answers for motion, audio, confirmation and messages. A test hands over a stored session
 * or none, opens the controller, then reveals and answers cards, pumping events in between because
 * each step goes on only when a future has finished. What was stored is read from the store, and
 * what a learner would see from the controller and the recorded prompts. The fake starts with
 * motion reduced, so steps run straight through unless a test turns motion on and ends each one by
 * hand.
 */
#include "data/failure_sentence.h"
#include "support/counting_library_store.h"
#include "data/library/deck_revision.h"
#include "support/pump_events.h"
#include "ui/study/study_controller.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Answers the study controller in its page's place: motions are held until the test ends them,
// the confirmation gives `confirmAnswer`, and what would be shown is recorded.
class FakeStudyPrompts : public StudyPrompts {
public:
    bool reduced = true;
    bool confirmAnswer = true;
    std::vector<Motion> motions;
    // Only the latest motion is held. A second runMotion() before endMotion() would replace the
    // promise, and destroying an unfinished QPromise cancels its future.
    std::shared_ptr<QPromise<void>> heldMotion;
    QStringList asked;
    QStringList errors;
    QStringList messages;
    int stops = 0;

    // The member is emptied before finish() runs, so a continuation that starts another motion can
    // store its new promise without losing it. With no motion held, the assertion fails the test
    // but returns only from this helper.
    void endMotion() {
        ASSERT_NE(heldMotion, nullptr);
        std::exchange(heldMotion, nullptr)->finish();
    }

    QFuture<void> runMotion(Motion motion) override {
        motions.push_back(motion);
        heldMotion = std::make_shared<QPromise<void>>();
        heldMotion->start();
        return heldMotion->future();
    }
    bool reducedMotion() const override { return reduced; }
    QFuture<void> stopAudio() override {
        ++stops;
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> confirm(const QString& title, const QString&, const QString&) override {
        asked << title;
        return QtFuture::makeReadyFuture(confirmAnswer);
    }
    void showError(const std::exception_ptr& error) override { errors << failureSentence(error); }
    void showMessage(const QString& message) override { messages << message; }
};

// The ids set the order of the queue in a new run and also end up in the texts, so a card can be
// told by its id alone.
SkribDocument deckOf(QStringList ids) {
    SkribDocument deck;
    deck.id = QStringLiteral("deck-1");
    deck.title = QStringLiteral("Glavni gradovi");
    for (const QString& id : ids) {
        SkribCard card;
        card.id = id;
        card.question.text = QStringLiteral("Pitanje ") + id;
        card.answer.text = QStringLiteral("Odgovor ") + id;
        deck.cards.append(card);
    }
    return deck;
}

class StudyControllerTest : public ::testing::Test {
protected:
    CountingLibraryStore store;
    FakeStudyPrompts prompts;
    SkribDocument deck = deckOf({"a", "b", "c"});

    // Returns after the events are pumped, so an opening save that the store does not hold back is
    // already done. Tests that look at the state before that build the controller themselves.
    std::unique_ptr<StudyController> open(std::optional<StudySession> initial, bool restartCompleted = false) {
        auto controller = std::make_unique<StudyController>(store, deck, initial, restartCompleted, prompts);
        controller->open();
        pumpEvents();
        return controller;
    }
    // The reveal is itself a save, and an answer given while a save runs is refused, so events are
    // pumped between the two. With motion on, this returns while the exit motion is still held.
    void step(StudyController& c, bool known) {
        c.reveal();
        pumpEvents();
        c.answer(known);
        pumpEvents();
    }
};

struct OpeningCase {
    const char* name;
    // A function and not a value, because the deck belongs to the fixture and does not exist yet
    // when the table is built.
    std::function<std::optional<StudySession>(const SkribDocument&)> stored;
    bool restartCompleted;
    bool saved;          // the opening state is written at once
    bool finished;       // opens on the completion view
    qsizetype historyRuns;
};
// GoogleTest finds this overload by the parameter's type and prints the case name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

// Every answer is "known", so no card returns to the queue and the loop ends after one round per
// card. The result carries one run in its history, with no unknown questions.
StudySession finishedRun(const SkribDocument& deck) {
    StudySession s = StudySession::start(deck);
    while (!s.finished()) s = s.reveal().answer(true);
    return s;
}

class StudyOpeningTest : public StudyControllerTest, public ::testing::WithParamInterface<OpeningCase> {};

// An opening save is due only where the state shown differs from the one stored: no session, a
// revealed card that must be covered again, or a finished run that is restarted. The restart flag
// changes nothing for a run still under way, as the two midRun cases show.
INSTANTIATE_TEST_SUITE_P(
    Table, StudyOpeningTest,
    ::testing::Values(
        OpeningCase{"noSession", [](const SkribDocument&) { return std::nullopt; }, false, true, false, 0},
        OpeningCase{"revealed", [](const SkribDocument& d) { return StudySession::start(d).reveal(); }, false, true, false, 0},
        OpeningCase{"midRun", [](const SkribDocument& d) { return StudySession::start(d).reveal().answer(true); }, false,
                    false, false, 0},
        OpeningCase{"midRunRestartCompleted",
                    [](const SkribDocument& d) { return StudySession::start(d).reveal().answer(true); }, true, false,
                    false, 0},
        OpeningCase{"finished", [](const SkribDocument& d) { return finishedRun(d); }, false, false, true, 1},
        OpeningCase{"finishedRestartCompleted", [](const SkribDocument& d) { return finishedRun(d); }, true, true,
                    false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyOpeningTest, ChoosesAndSavesTheOpeningState) {
    const auto& c = GetParam();
    auto controller = open(c.stored(deck), c.restartCompleted);
    EXPECT_FALSE(controller->session().revealed());
    EXPECT_EQ(store.saveCount(), c.saved ? 1 : 0);
    if (c.saved) {
        // The stored "revealed" session is saved with its answer covered, and each opening save
        // carries the revision of the deck as it is now.
        EXPECT_FALSE(store.savedSessions.first().revealed());
        EXPECT_EQ(store.savedSessions.first().revision(), skribDocumentRevision(deck));
    }
    EXPECT_EQ(controller->finished(), c.finished);
    EXPECT_EQ(controller->session().history().size(), c.historyRuns);
    EXPECT_FALSE(controller->celebrating());
    EXPECT_FALSE(controller->saving());
}

// The queue goes a b c, then b c, then c b after the unknown answer, then b, then empty: four
// steps for three cards.
TEST_F(StudyControllerTest, NeverStudiedDeckToCompletion) {
    auto c = open(std::nullopt);
    ASSERT_NE(c->currentCard(), nullptr);
    EXPECT_EQ(c->currentCard()->id, "a");
    EXPECT_EQ(c->progressText(), "0 / 3 naučeno • 3 preostalo");
    int entered = 0;
    QObject::connect(c.get(), &StudyController::cardEntered, [&] { ++entered; });
    step(*c, true);
    EXPECT_EQ(c->currentCard()->id, "b");
    step(*c, false);  // "b" comes back at the end
    EXPECT_EQ(c->currentCard()->id, "c");
    step(*c, true);
    EXPECT_EQ(c->currentCard()->id, "b");
    EXPECT_EQ(c->progressText(), "2 / 3 naučeno • 1 preostalo");
    step(*c, true);
    EXPECT_TRUE(c->finished());
    EXPECT_TRUE(c->celebrating());
    EXPECT_EQ(c->currentCard(), nullptr);
    // Counted from after the opening, so it is one per step. The last step counts too, although it
    // leads to the completion and no card follows.
    EXPECT_EQ(entered, 4);
    // The opening save, then a reveal and an answer per step.
    EXPECT_EQ(store.saveCount(), 1 + 4 * 2);
    ASSERT_EQ(store.savedSessions.last().history().size(), 1);
    EXPECT_EQ(store.savedSessions.last().history().first().unknownQuestions(), 1);
}

// A deck with large media is hashed on a worker: its new run is shown at once and saved with the
// deck's revision once that is known; no step is taken before.
TEST_F(StudyControllerTest, ANewRunOfADeckWithLargeMediaIsSavedOnceItsRevisionIsHashed) {
    // One byte over the limit is enough to move the hashing to the worker.
    deck.cards[0].question.image = SharedBytes(QByteArray(kRevisionOnPoolBytes + 1, 'x'));
    deck.cards[0].question.mime = QStringLiteral("image/png");
    const QString revision = skribDocumentRevision(deck);
    // Built directly, because the fixture's open() pumps events and would run past the states
    // checked here. The constructor has already chosen the restarted run, so the first card is
    // there before open().
    StudyController c(store, deck, finishedRun(deck), true, prompts);
    EXPECT_EQ(c.currentCard()->id, "a");
    c.open();
    EXPECT_TRUE(c.saving());
    EXPECT_EQ(store.saveCount(), 0) << "the revision is hashed on a worker, not before the page goes on";
    c.reveal();
    // The worker ends in its own time, so a single round of pumpEvents() might return too early.
    ASSERT_TRUE(pumpUntil([&] { return !c.saving(); }));
    ASSERT_EQ(store.saveCount(), 1);
    EXPECT_EQ(store.savedSessions.first().revision(), revision);
    EXPECT_FALSE(store.savedSessions.first().revealed()) << "a reveal while the run was being saved is refused";
    EXPECT_EQ(store.savedSessions.first().history().size(), 1);

    c.reveal();
    pumpEvents();
    c.resetProgress();
    EXPECT_TRUE(c.saving());
    // These are the opening save and the reveal. The reset needs the revision again, so its own
    // save comes only after another hash.
    EXPECT_EQ(store.saveCount(), 2);
    ASSERT_TRUE(pumpUntil([&] { return !c.saving(); }));
    ASSERT_EQ(store.saveCount(), 3);
    EXPECT_EQ(store.savedSessions.last().revision(), revision);
    EXPECT_FALSE(c.session().revealed());
    // The run that was reset had not been finished, so it adds nothing to the history.
    EXPECT_EQ(c.session().history().size(), 1);
}

TEST_F(StudyControllerTest, SecondAnswerDuringASaveIsRefused) {
    // A stored session with its answer covered needs no opening save, so the two saves counted
    // below are the reveal and the first answer.
    auto c = open(StudySession::start(deck).reveal().conceal());
    c->reveal();
    pumpEvents();
    store.holdSaves = true;
    c->answer(true);
    c->answer(true);
    EXPECT_TRUE(c->saving());
    EXPECT_EQ(store.saveCount(), 2);
    store.releaseHeldSave();
    pumpEvents();
    EXPECT_FALSE(c->saving());
    EXPECT_EQ(c->currentCard()->id, "b");
    // The refused call was dropped and not queued, otherwise a second attempt would show after the
    // release.
    EXPECT_EQ(c->session().attempts(), 1);
}

TEST_F(StudyControllerTest, FailedSaveKeepsTheCardAndReports) {
    auto c = open(StudySession::start(deck));
    c->reveal();
    pumpEvents();
    store.failSaves = true;
    c->answer(false);
    pumpEvents();
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(c->currentCard()->id, "a");
    // The new session takes effect only once it is stored, so after the failure the card is still
    // open for an answer.
    EXPECT_TRUE(c->session().revealed());
    EXPECT_FALSE(c->saving());
    store.failSaves = false;
    c->answer(false);  // the user can repeat the step
    pumpEvents();
    EXPECT_EQ(c->currentCard()->id, "b");
}

TEST_F(StudyControllerTest, ASaveTheStoreDroppedKeepsTheCardAndReports) {
    // Declared before the controller, so it is destroyed after it.
    struct DroppingStore : CountingLibraryStore {
        bool drop = false;
        QFuture<void> saveSession(const StudySession& session) override {
            if (!drop) return CountingLibraryStore::saveSession(session);
            QPromise<void> promise;
            // Destroying the unfinished promise cancels the future without an exception from the
            // store. The controller must still leave its saving state and report, or every later
            // step would be refused.
            promise.start();
            return promise.future();  // the promise ends here unfinished, as a stopping worker's
        }
    } dropping;
    StudyController c(dropping, deck, StudySession::start(deck), false, prompts);
    c.open();
    c.reveal();
    pumpEvents();
    dropping.drop = true;
    c.answer(true);
    pumpEvents();
    EXPECT_FALSE(c.saving());
    EXPECT_EQ(c.currentCard()->id, "a");
    EXPECT_TRUE(c.session().revealed());
    EXPECT_EQ(prompts.errors.size(), 1);
}

TEST_F(StudyControllerTest, QueueNamingNoCardFallsBackToARestartedRun) {
    // "gone" is not in the deck. The rest of the queue is not patched up: the whole run starts
    // over with all three cards, while the history is kept and the new state is saved at once.
    const StudySession stale(deck.id, QStringLiteral("old"), 3, {"gone", "a"}, finishedRun(deck).history());
    auto c = open(stale);
    ASSERT_NE(c->currentCard(), nullptr);
    EXPECT_EQ(c->currentCard()->id, "a");
    EXPECT_EQ(c->session().remaining(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(c->session().history().size(), 1);
    EXPECT_EQ(store.saveCount(), 1);
}

TEST_F(StudyControllerTest, MotionRunsBetweenSaveAndSwapUnlessReduced) {
    auto c = open(StudySession::start(deck));
    prompts.reduced = false;

    step(*c, true);
    ASSERT_EQ(prompts.motions.size(), 1u);
    EXPECT_EQ(prompts.motions[0], StudyController::Motion::exit);
    EXPECT_EQ(prompts.stops, 1) << "the clip stops before the card leaves";
    EXPECT_EQ(c->exitDirection(), 1);
    EXPECT_EQ(c->currentCard()->id, "a");  // saved, but shown only after the motion
    EXPECT_TRUE(c->saving());
    // Both the reveal and the answer are stored by now. Only the swap to the next card waits for
    // the motion.
    EXPECT_EQ(store.saveCount(), 2);
    prompts.endMotion();
    pumpEvents();
    EXPECT_EQ(c->currentCard()->id, "b");
    EXPECT_EQ(c->exitDirection(), 0);
    EXPECT_FALSE(c->saving());

    step(*c, true);
    prompts.endMotion();
    pumpEvents();
    c->reveal();
    pumpEvents();
    c->answer(true);
    pumpEvents();
    // Two exits and one completion: a reveal asks for no motion, and the last answer asks for the
    // completion in place of an exit.
    ASSERT_EQ(prompts.motions.size(), 3u);
    EXPECT_EQ(prompts.motions[2], StudyController::Motion::completion);
    EXPECT_EQ(c->exitDirection(), 0) << "the last card fades with the completion, it does not leave";
    prompts.endMotion();
    pumpEvents();
    EXPECT_TRUE(c->finished());
    EXPECT_TRUE(c->celebrating());

    prompts.reduced = true;
    c->resetProgress();
    pumpEvents();
    step(*c, true);
    EXPECT_EQ(prompts.motions.size(), 3u) << "reduced motion shows the next card at once";
    EXPECT_EQ(c->currentCard()->id, "b");
}

TEST_F(StudyControllerTest, AStepWaitingOnItsMotionEndsWithTheController) {
    auto c = open(StudySession::start(deck));
    prompts.reduced = false;
    int entered = 0;
    QObject::connect(c.get(), &StudyController::cardEntered, [&] { ++entered; });
    step(*c, true);
    ASSERT_EQ(prompts.motions.size(), 1u);
    // The promise lives in the prompts and outlasts the controller, so finishing it afterwards
    // must not run the rest of the step on a destroyed object.
    c.reset();
    prompts.endMotion();
    pumpEvents();
    EXPECT_EQ(entered, 0);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(StudyControllerTest, ResetAndClearKeepOrDropTheHistory) {
    auto c = open(finishedRun(deck));
    c->resetProgress();
    pumpEvents();
    EXPECT_FALSE(c->finished());
    EXPECT_EQ(c->session().history().size(), 1);
    EXPECT_FALSE(c->celebrating());
    EXPECT_TRUE(prompts.asked.isEmpty()) << "a new run keeps the history without asking";
    c->clearAllProgress();
    pumpEvents();
    EXPECT_EQ(prompts.asked, QStringList{"Obrisati sav napredak?"});
    EXPECT_EQ(c->session().history().size(), 0);
    EXPECT_EQ(prompts.messages, QStringList{StudyController::progressClearedText});
    // One save for the new run and one for the clearing. Opening a finished run saved nothing.
    EXPECT_EQ(store.saveCount(), 2);
}

TEST_F(StudyControllerTest, ClearingAllProgressTurnedDownKeepsIt) {
    auto c = open(finishedRun(deck));
    prompts.confirmAnswer = false;
    c->clearAllProgress();
    pumpEvents();
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(c->session().history().size(), 1);
    EXPECT_TRUE(c->finished());
    EXPECT_TRUE(prompts.messages.isEmpty());
    // Neither the opening nor the refused clearing writes anything.
    EXPECT_EQ(store.saveCount(), 0);
}

}  // namespace
