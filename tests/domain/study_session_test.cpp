/*
 * Plays StudySession through its rounds and checks the queue, the round sizes, the finished runs
 * and the JSON it is saved as. The calls that move a session on return a new one, so tests either
 * reassign it or hold several states side by side. A card takes a reveal and then an answer: a
 * known card leaves the queue, a missed one goes to its end, and an emptied queue adds a StudyRun
 * to the history. Saved JSON is then altered field by field and read back through restore,
 * fromSaved and historyFromJson, which differ in how much they keep when a field does not fit.
 */
#include "domain/json_read.h"
#include "domain/study_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kRevision = QStringLiteral("rev-now");
const UtcTime kDone = UtcTime::fromMillis(1740816900000);  // 2025-03-01T08:15:00Z

// Ids count from 1, so deckOf(3) holds c1, c2 and c3 in that order. The queues and JSON texts
// expected below spell these ids out.
SkribDocument deckOf(int cards) {
    SkribDocument deck;
    deck.id = QStringLiteral("deck-1");
    for (int i = 1; i <= cards; ++i) {
        SkribCard card;
        card.id = QStringLiteral("c%1").arg(i);
        deck.cards.append(card);
    }
    return deck;
}

// Works on its own copy of the session, so the caller's stays at the state it had and can be
// compared later. The reveal has to come before each answer, because answering a concealed card
// throws.
StudySession answerAll(StudySession s, std::initializer_list<bool> answers) {
    for (bool known : answers) s = s.reveal().answer(known);
    return s;
}

Json savedJson(const char* text) { return parseJsonText(QByteArray(text)); }

class StudySessionTest : public ::testing::Test {
protected:
    // Being a fixture member, it is in place before the test body runs. Runs finished there are
    // stamped kDone and can be compared as whole values.
    ClockOverride clock{[] { return kDone; }};
};

TEST_F(StudySessionTest, RoundsFollowMissedCards) {
    const SkribDocument deck = deckOf(3);
    StudySession s = StudySession::start(deck, kRevision);
    EXPECT_EQ(s.remaining(), QStringList({"c1", "c2", "c3"}));
    EXPECT_EQ(s.roundSizes(), QList<int>{3});

    // The sizes and the queue are those expected after the answer. c1 is known, c2 is missed and
    // moves behind c3, and c3 ends the round with one card missed, which appends 1. Missing c2
    // again appends another 1, and knowing it appends the 0 that closes the run.
    struct Step { bool known; QList<int> sizes; QStringList queue; };
    const Step steps[] = {
        {true, {3}, {"c2", "c3"}},
        {false, {3}, {"c3", "c2"}},
        {true, {3, 1}, {"c2"}},
        {false, {3, 1, 1}, {"c2"}},
        {true, {3, 1, 1, 0}, {}},
    };
    int n = 0;
    for (const Step& step : steps) {
        s = s.reveal().answer(step.known);
        ++n;
        EXPECT_EQ(s.roundSizes(), step.sizes) << "after answer " << n;
        EXPECT_EQ(s.remaining(), step.queue) << "after answer " << n;
        EXPECT_FALSE(s.revealed());
        // The run is recorded only once the queue is empty, which is after the fifth answer here.
        EXPECT_EQ(s.history().size(), step.queue.isEmpty() ? 1 : 0);
    }
    EXPECT_EQ(s.attempts(), 5);
    const StudyRun& run = s.history().last();
    // The sizes add up to the attempts: 3 + 1 + 1 + 0 = 5.
    EXPECT_EQ(run, StudyRun(kDone, 3, 5, {3, 1, 1, 0}, false));
    // c2 was missed twice but counts once. The result matches the second round size, which is the
    // number of cards missed in the first pass.
    EXPECT_EQ(run.unknownQuestions(), 1);
}

TEST_F(StudySessionTest, AllKnownOnFirstPass) {
    const StudySession s = answerAll(StudySession::start(deckOf(4), kRevision), {true, true, true, true});
    ASSERT_EQ(s.history().size(), 1);
    // With no card missed there is no second round, so the closing 0 follows the first size
    // directly.
    EXPECT_EQ(s.history()[0].roundSizes(), QList<int>({4, 0}));
    EXPECT_EQ(s.history()[0].attempts(), 4);
    EXPECT_EQ(s.history()[0].unknownQuestions(), 0);
}

TEST_F(StudySessionTest, AnswerOutOfTurnIsAStateError) {
    const SkribDocument deck = deckOf(1);
    const StudySession fresh = StudySession::start(deck, kRevision);
    const StudySession finished = answerAll(fresh, {true});
    // Neither session has an answer on show: the first was not revealed, and the second has an
    // empty queue, so revealing it does not make it answerable.
    for (const StudySession& s : {fresh, finished.reveal()}) {
        try {
            s.answer(true);
            // EXPECT_THROW would not check the text of the error, so the case where nothing is
            // thrown has to be reported by hand.
            ADD_FAILURE() << "answer was accepted";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Prvo pokaži odgovor.");
        }
    }
    // Concealing takes the reveal back, so the session refuses an answer as if it had never been
    // revealed.
    EXPECT_THROW(fresh.reveal().conceal().answer(false), std::logic_error);
}

TEST_F(StudySessionTest, RestartKeepsHistoryAndStartClearsIt) {
    const SkribDocument deck = deckOf(2);
    // c1 is known, c2 is missed and then known in a second round. That gives one finished run of
    // three attempts for the restart to carry over.
    const StudySession done = answerAll(StudySession::start(deck, kRevision), {true, false, true});
    const StudySession again = done.restart(deck, kRevision);
    EXPECT_EQ(again.remaining(), QStringList({"c1", "c2"}));
    EXPECT_EQ(again.attempts(), 0);
    EXPECT_EQ(again.history(), done.history());
    // Starting takes no earlier session, so it has no runs to carry over, unlike restart.
    EXPECT_TRUE(StudySession::start(deck, kRevision).history().isEmpty());
}

TEST_F(StudySessionTest, WritesTheFileFormExactly) {
    const SkribDocument deck = deckOf(2);
    StudySession s = answerAll(StudySession::start(deck, kRevision), {true, true});
    // Missing c1 in the second run puts it behind c2, which gives the queue c2, c1. Only c2 is
    // still open in this round, hence roundPending 1 beside a queue of two.
    s = answerAll(s.restart(deck, kRevision), {false}).reveal();
    // The text is compared byte for byte, so the order of the keys and the three millisecond
    // digits are part of what is fixed here.
    EXPECT_EQ(compactJson(s.toJson()),
              QByteArray(R"({"documentId":"deck-1","revision":"rev-now","total":2,"remaining":["c2","c1"],)"
                         R"("revealed":true,"attempts":1,"roundSizes":[2],"roundPending":1,"partialTracking":false,)"
                         R"("history":[{"completedAt":"2025-03-01T08:15:00.000Z","total":2,"attempts":2,)"
                         R"("roundSizes":[2,0],"partial":false}]})"));
    // A session written mid-run reads back unchanged.
    EXPECT_EQ(StudySession::restore(s.toJson(), deck, kRevision), s);
}

TEST_F(StudySessionTest, RefusesSessionsOfAnotherDeckOrState) {
    const SkribDocument deck = deckOf(3);
    const Json good = StudySession::start(deck, kRevision).toJson();
    // The unchanged save must be accepted, or the refusals below would prove nothing about the
    // field that was changed.
    ASSERT_TRUE(StudySession::restore(good, deck, kRevision));

    // Each change is applied to a fresh copy of the good save. Types count as well as values: a
    // total of 3.0 equals the deck's three cards and is still refused, and so is 1 in place of
    // true.
    struct Case { const char* name; std::function<void(Json&)> change; };
    const Case cases[] = {
        {"other deck", [](Json& j) { j["documentId"] = "deck-2"; }},
        {"other revision", [](Json& j) { j["revision"] = "rev-old"; }},
        {"other card count", [](Json& j) { j["total"] = 4; }},
        {"total as float", [](Json& j) { j["total"] = 3.0; }},
        {"unknown card", [](Json& j) { j["remaining"] = {"c1", "c9"}; }},
        {"card twice", [](Json& j) { j["remaining"] = {"c1", "c1"}; }},
        {"remaining not texts", [](Json& j) { j["remaining"] = {"c1", 2}; }},
        {"remaining missing", [](Json& j) { j.erase("remaining"); }},
        {"negative attempts", [](Json& j) { j["attempts"] = -1; }},
        {"revealed not boolean", [](Json& j) { j["revealed"] = 1; }},
    };
    for (const Case& c : cases) {
        Json saved = good;
        c.change(saved);
        EXPECT_FALSE(StudySession::restore(saved, deck, kRevision)) << c.name;
    }
    // The outermost value must be an object; an array gives no session and no exception.
    EXPECT_FALSE(StudySession::restore(Json::array(), deck, kRevision));
}

TEST_F(StudySessionTest, InconsistentRoundDataKeepsTheQueue) {
    const SkribDocument deck = deckOf(3);
    struct Case { const char* name; qint64 attempts; bool partial; };
    // Both cases lose their round data and begin a round over the three queued cards. They differ
    // in tracking: two earlier answers are no longer accounted for by the sizes, so that run is
    // partial, while with no answers given nothing is lost.
    for (const Case& c : {Case{"with answers", 2, true}, Case{"without answers", 0, false}}) {
        Json saved = StudySession::start(deck, kRevision).toJson();
        saved["attempts"] = c.attempts;
        saved["roundPending"] = 4;  // more than the queue holds
        const auto s = StudySession::restore(saved, deck, kRevision);
        // Stops the test here when nothing was restored, since the checks below read through the
        // optional.
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->remaining(), QStringList({"c1", "c2", "c3"})) << c.name;
        EXPECT_EQ(s->roundSizes(), QList<int>{3}) << c.name;
        EXPECT_EQ(s->roundPending(), 3) << c.name;
        EXPECT_EQ(s->partialTracking(), c.partial) << c.name;
        EXPECT_EQ(s->attempts(), c.attempts) << c.name;
    }
}

// A run resumed over part of the deck must finish as a run that the history reader keeps.
TEST_F(StudySessionTest, ShortQueueWithoutAnswersFinishesAsAReadablePartialRun) {
    const SkribDocument deck = deckOf(3);
    struct Case { const char* name; const char* roundData; };
    // The first case has sizes that are not a list at all. The second agrees with its queue of
    // two, but its first size is 2 while the deck has 3 cards.
    const Case cases[] = {
        {"round data replaced", R"("roundSizes":"x","roundPending":2,"partialTracking":false)"},
        {"round data of a shorter first round", R"("roundSizes":[2],"roundPending":2,"partialTracking":false)"},
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray(R"({"documentId":"deck-1","revision":"rev-now","total":3,)"
                                           R"("remaining":["c2","c3"],"revealed":false,"attempts":0,)") +
                                c.roundData + R"(,"history":[]})";
        const auto s = StudySession::restore(parseJsonText(text), deck, kRevision);
        ASSERT_TRUE(s) << c.name;
        EXPECT_TRUE(s->partialTracking()) << c.name;
        // Two answers finish a run whose total is 3. A run not marked partial needs a first size
        // equal to the total and sizes that add up to the attempts, which cannot both hold here,
        // so without the mark historyFromJson would leave the run out.
        const StudySession done = answerAll(*s, {true, true});
        const QList<StudyRun> kept = StudySession::historyFromJson(done.toJson());
        ASSERT_EQ(kept.size(), 1) << c.name;
        EXPECT_TRUE(kept[0].partial()) << c.name;
        // The saved state does not tell how c1 was answered, so there is no count to give, which
        // is not the same as a count of 0.
        EXPECT_EQ(kept[0].unknownQuestions(), std::nullopt) << c.name;
    }
}

TEST_F(StudySessionTest, FinishedSessionRestoresAsFinished) {
    const SkribDocument deck = deckOf(2);
    // c1 is missed and goes behind c2, then both are known. The queue that gets saved is empty,
    // and restore must take that as a finished run and not as a missing queue.
    const StudySession done = answerAll(StudySession::start(deck, kRevision), {false, true, true});
    const auto back = StudySession::restore(done.toJson(), deck, kRevision);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, done);
    EXPECT_TRUE(back->finished());
}

TEST_F(StudySessionTest, EditedDeckStartsANewRunWithItsFinishedRuns) {
    const SkribDocument deck = deckOf(2);
    const StudySession two = answerAll(StudySession::start(deck, QStringLiteral("rev-old")), {true, true});
    const StudySession twice = answerAll(two.restart(deck, QStringLiteral("rev-old")), {true, false, true});
    // The save now holds two finished runs and a third with one answer given, all under the old
    // revision.
    Json saved = answerAll(twice.restart(deck, QStringLiteral("rev-old")), {true}).toJson();
    saved["history"].push_back(Json{{"total", 0}});  // an invalid run is dropped

    // restore would refuse this save because of its revision. fromSaved starts a new run under the
    // current revision and takes along the valid finished runs.
    const auto s = StudySession::fromSaved(saved, deck, kRevision);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->revision(), kRevision);
    EXPECT_EQ(s->remaining(), QStringList({"c1", "c2"}));
    EXPECT_EQ(s->attempts(), 0);
    // Only the two finished runs come along. The answer of the run that was under way is dropped,
    // as the 0 attempts above also show.
    EXPECT_EQ(s->history(), twice.history());

    Json noRuns = saved;
    // The only run is invalid, so nothing is left to carry over and no session is made.
    noRuns["history"] = Json::array({Json{{"total", 0}}});
    EXPECT_FALSE(StudySession::fromSaved(noRuns, deck, kRevision));
    Json otherDeck = saved;
    // Finished runs belong to a deck, so they are not carried over to another document id.
    otherDeck["documentId"] = "deck-2";
    EXPECT_FALSE(StudySession::fromSaved(otherDeck, deck, kRevision));
    // The same state that fails to restore for another reason keeps nothing.
    Json broken = saved;
    // With the current revision in place the deck no longer counts as edited, so the unknown card
    // c9 is the reason for the refusal.
    broken["revision"] = "rev-now";
    broken["remaining"] = {"c9"};
    EXPECT_FALSE(StudySession::fromSaved(broken, deck, kRevision));
    EXPECT_FALSE(StudySession::fromSaved(Json("text"), deck, kRevision));
}

TEST(StudyRunRestore, KeepsOnlyValidRuns) {
    // The sizes fit together: the first equals the total, and 3 + 1 + 0 gives the 4 attempts.
    const Json good = savedJson(
        R"({"completedAt":"2025-03-01T08:15:00.000Z","total":3,"attempts":4,"roundSizes":[3,1,0],"partial":false})");
    const auto run = StudyRun::restore(good);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, StudyRun(kDone, 3, 4, {3, 1, 0}, false));
    EXPECT_EQ(run->unknownQuestions(), 1);

    struct Case { const char* name; std::function<void(Json&)> change; };
    // Some cases change several fields so that one rule alone is broken: for a total of 2001 the
    // sizes and attempts are made to match, which leaves the upper limit as the reason. Likewise
    // {2, 2, 0} still adds up to 4 attempts, but does not begin with the total of 3. An attempts
    // value of 2^63 does not fit a signed 64-bit integer and must be refused, not wrapped to a
    // negative number.
    const Case cases[] = {
        {"total 0", [](Json& j) { j["total"] = 0; }},
        {"total 2001", [](Json& j) { j["total"] = 2001; j["roundSizes"] = {2001, 0}; j["attempts"] = 2001; }},
        {"attempts 0", [](Json& j) { j["attempts"] = 0; }},
        {"sizes grow", [](Json& j) { j["roundSizes"] = {3, 4, 0}; j["total"] = 4; }},
        {"sizes do not end in 0", [](Json& j) { j["roundSizes"] = {3, 1}; }},
        {"single size", [](Json& j) { j["roundSizes"] = {0}; }},
        {"zero inside", [](Json& j) { j["roundSizes"] = {3, 0, 0}; }},
        {"first size not the total", [](Json& j) { j["roundSizes"] = {2, 2, 0}; }},
        {"sum not the attempts", [](Json& j) { j["attempts"] = 5; }},
        {"partial not boolean", [](Json& j) { j["partial"] = "false"; }},
        {"completedAt not a time", [](Json& j) { j["completedAt"] = "gisteri"; }},
        {"completedAt missing", [](Json& j) { j.erase("completedAt"); }},
        {"attempts huge unsigned", [](Json& j) { j["attempts"] = std::uint64_t(1) << 63; }},
    };
    for (const Case& c : cases) {
        Json value = good;
        c.change(value);
        EXPECT_FALSE(StudyRun::restore(value)) << c.name;
    }
    EXPECT_FALSE(StudyRun::restore(Json(3)));
}

TEST(StudyRunRestore, PartialRunMayAccountForFewerAnswers) {
    // 10:15 at +02:00 is 08:15 UTC, the same instant as kDone. The sizes account for 3 of the 9
    // answers and begin below the total of 5, which only a partial run may do.
    const auto run = StudyRun::restore(savedJson(
        R"({"completedAt":"2025-03-01T10:15:00+02:00","total":5,"attempts":9,"roundSizes":[2,1,0],"partial":true})"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->completedAt(), kDone);
    EXPECT_EQ(run->unknownQuestions(), std::nullopt);
    // Even partial, the record may not hold more answers than were given.
    EXPECT_FALSE(StudyRun::restore(savedJson(
        R"({"completedAt":"2025-03-01T08:15:00Z","total":5,"attempts":2,"roundSizes":[2,1,0],"partial":true})")));
}

TEST(StudyRunRestore, HistoryLeavesOutInvalidRunsInOrder) {
    // The second record has no attempts and the third is not an object. Both are passed over
    // without ending the read, so the last record is still reached.
    const Json saved = savedJson(R"({"history":[
        {"completedAt":"2025-03-01T08:15:00Z","total":2,"attempts":2,"roundSizes":[2,0],"partial":false},
        {"completedAt":"2025-03-01T08:15:00Z","total":2,"attempts":0,"roundSizes":[2,0],"partial":false},
        "run",
        {"completedAt":"2025-03-02T08:15:00Z","total":2,"attempts":3,"roundSizes":[2,1,0],"partial":false}]})");
    const QList<StudyRun> runs = StudySession::historyFromJson(saved);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].attempts(), 2);
    EXPECT_EQ(runs[1].attempts(), 3);
    // A history that is not a list reads as empty and does not throw.
    EXPECT_TRUE(StudySession::historyFromJson(savedJson(R"({"history":{}})")).isEmpty());
}

}  // namespace
