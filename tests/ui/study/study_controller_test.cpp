#include "support/counting_library_store.h"
#include "support/pump_events.h"
#include "ui/study/study_controller.h"

#include <gtest/gtest.h>

namespace {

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
    SkribDocument deck = deckOf({"a", "b", "c"});

    std::unique_ptr<StudyController> open(std::optional<StudySession> initial, bool restartCompleted = false) {
        auto controller = std::make_unique<StudyController>(store, deck, initial, restartCompleted);
        controller->open();
        pumpEvents();
        return controller;
    }
    void step(StudyController& c, bool known) {
        c.reveal();
        pumpEvents();
        c.answer(known);
        pumpEvents();
    }
};

struct OpeningCase {
    const char* name;
    std::function<std::optional<StudySession>(const SkribDocument&)> stored;
    bool restartCompleted;
    bool saved;          // the opening state is written at once
    bool finished;       // opens on the completion view
    qsizetype historyRuns;
};
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

StudySession finishedRun(const SkribDocument& deck) {
    StudySession s = StudySession::start(deck);
    while (!s.finished()) s = s.reveal().answer(true);
    return s;
}

class StudyOpeningTest : public StudyControllerTest, public ::testing::WithParamInterface<OpeningCase> {};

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
        EXPECT_FALSE(store.savedSessions.first().revealed());
    }
    EXPECT_EQ(controller->finished(), c.finished);
    EXPECT_EQ(controller->session().history().size(), c.historyRuns);
    EXPECT_FALSE(controller->celebrating());
    EXPECT_FALSE(controller->saving());
}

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
    EXPECT_EQ(entered, 4);
    // The opening save, then a reveal and an answer per step.
    EXPECT_EQ(store.saveCount(), 1 + 4 * 2);
    ASSERT_EQ(store.savedSessions.last().history().size(), 1);
    EXPECT_EQ(store.savedSessions.last().history().first().unknownQuestions(), 1);
}

TEST_F(StudyControllerTest, SecondAnswerDuringASaveIsRefused) {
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
    EXPECT_EQ(c->session().attempts(), 1);
}

TEST_F(StudyControllerTest, FailedSaveKeepsTheCardAndReports) {
    auto c = open(StudySession::start(deck));
    c->reveal();
    pumpEvents();
    std::exception_ptr reported;
    QObject::connect(c.get(), &StudyController::failed, [&](std::exception_ptr e) { reported = e; });
    store.failSaves = true;
    c->answer(false);
    pumpEvents();
    EXPECT_TRUE(reported);
    EXPECT_EQ(c->currentCard()->id, "a");
    EXPECT_TRUE(c->session().revealed());
    EXPECT_FALSE(c->saving());
    store.failSaves = false;
    c->answer(false);  // the user can repeat the step
    pumpEvents();
    EXPECT_EQ(c->currentCard()->id, "b");
}

TEST_F(StudyControllerTest, QueueNamingNoCardFallsBackToARestartedRun) {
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
    std::vector<StudyController::Motion> motions;
    std::function<void()> finishMotion;
    c->setMotionRunner([&](StudyController::Motion m, std::function<void()> done) {
        motions.push_back(m);
        finishMotion = done;
    });
    bool reduced = false;
    c->setReducedMotion([&] { return reduced; });

    step(*c, true);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0], StudyController::Motion::exit);
    EXPECT_EQ(c->exitDirection(), 1);
    EXPECT_EQ(c->currentCard()->id, "a");  // saved, but shown only after the motion
    EXPECT_EQ(store.saveCount(), 2);
    finishMotion();
    EXPECT_EQ(c->currentCard()->id, "b");
    EXPECT_EQ(c->exitDirection(), 0);

    reduced = true;
    step(*c, true);
    step(*c, true);
    EXPECT_EQ(motions.size(), 1u);
    EXPECT_TRUE(c->finished());
    EXPECT_TRUE(c->celebrating());
}

TEST_F(StudyControllerTest, ResetAndClearKeepOrDropTheHistory) {
    auto c = open(finishedRun(deck));
    int cleared = 0;
    QObject::connect(c.get(), &StudyController::progressCleared, [&] { ++cleared; });
    c->resetProgress();
    pumpEvents();
    EXPECT_FALSE(c->finished());
    EXPECT_EQ(c->session().history().size(), 1);
    EXPECT_FALSE(c->celebrating());
    c->clearAllProgress();
    pumpEvents();
    EXPECT_EQ(c->session().history().size(), 0);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(store.saveCount(), 2);
}

}  // namespace
