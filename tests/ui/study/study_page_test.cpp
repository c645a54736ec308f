/*
 * Runs StudyPage on a page stack in a real window, clicks its buttons as a learner would, and
 * checks the shown blocks, texts and positions together with the stored sessions. Two things move
 * a test forward: pumping events lets saves and their continuations run, and the animation driver
 * lets time pass, so a test can stop in the middle of a motion. Card blocks are named by card id
 * and by the answers given so far in the run, so "study-card-b-3" is card b after three answers.
 * Tables cover the opening states, the two settings that reduce motion, and the widths around
 * which the verdict buttons change their layout.
 */
#include "support/counting_library_store.h"
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/text_block.h"
#include "ui/study/answer_switcher.h"
#include "ui/study/neuron_celebration.h"
#include "ui/study/study_completion.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"
#include "ui/study/verdict_buttons.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The whole sentence the message bar shows when the store fails a save. Two tests compare it word
// for word, so a change to the wording has to be made here as well.
const char* const genericFailure =
    "Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.";

// The ids give both the order of the queue and the names of the blocks, such as "study-card-a-0",
// that the tests look for.
SkribDocument deckOf(QStringList ids) {
    SkribDocument deck;
    deck.id = QStringLiteral("deck-1");
    deck.title = QStringLiteral("Glavni gradovi");
    for (const QString& id : ids) {
        SkribCard card;
        card.id = id;
        card.question.text = QStringLiteral("Glavni grad države ") + id + QStringLiteral("?");
        card.answer.text = QStringLiteral("Odgovor ") + id;
        deck.cards.append(card);
    }
    return deck;
}

// Answers every card as known, so the loop takes one round per card. The result is finished and
// has one run in its history.
StudySession finishedRun(const SkribDocument& deck) {
    StudySession s = StudySession::start(deck);
    while (!s.finished()) s = s.reveal().answer(true);
    return s;
}

// A study page pushed on a page stack in a real window, over a store that counts its saves, with
// time moving only when the test says so.
class StudyPageTest : public UiTest {
protected:
    // The settings are made current before the window is built, so the page finds them from its
    // first moment and a test can change them while it runs.
    void SetUp() override {
        UiTest::SetUp();
        PlatformSettings::setCurrent(&settings);
        win = window(900, 760);
        stack = pageStackIn(win.get());
    }
    // The window goes first, and the stack and page inside it, while the settings and the store
    // still exist. Only then are the current settings withdrawn.
    void TearDown() override {
        win.reset();
        PlatformSettings::setCurrent(nullptr);
        UiTest::TearDown();
    }

    // Pumps events but lets no time pass: an opening save that is not held back is done on return,
    // while the first card may still be on its way in. Tests that need it at rest call settle()
    // next.
    StudyPage* open(std::optional<StudySession> initial, bool restartCompleted = false) {
        page = new StudyPage(store, deck, std::move(initial), restartCompleted);
        stack->push(page);
        pumpEvents();
        return page;
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(page, name); }
    // The completion view's actions ("study-reset-all" is also the name of the bar's hidden action).
    QPushButton* action(const QString& name) const {
        return find<QPushButton>(find<QWidget>(page, "study-actions"), name);
    }
    // A click on a hidden or disabled button would simply do nothing, so the state is checked
    // first and the failure names the button. The assertions return only from this helper, and the
    // test goes on after it.
    void click(const QString& name) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Lets every save finish and every motion run out.
    void settle(int ms = 2000) {
        // The order matters: the first pump finishes the save that starts a motion, the time then
        // plays the motion out, and the second pump runs what waited for its end.
        pumpEvents();
        driver.advanceInFrames(ms);
        pumpEvents();
    }
    // Empty when there is no card block, which is how the completion view shows up in the opening
    // table.
    QString blockName() const { return page->cardBlock() ? page->cardBlock()->objectName() : QString(); }
    QString progress() const { return find<QLabel>(page, "study-progress")->text(); }
    QPoint cardShift() const {
        // Where the card stands against its slot: the slot is the column's layout item.
        return page->cardMotion()->pos() - restPos;
    }
    // One answer with the motion played out.
    void answer(bool known) {
        // The answer has to be unfolded before a verdict is clicked, so the reveal gets its own
        // 400 ms. The 800 ms afterwards cover both the exit and the rise of the next card.
        click(QStringLiteral("study-reveal"));
        settle(400);
        click(known ? QStringLiteral("study-known") : QStringLiteral("study-again"));
        settle(800);
    }

    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    CountingLibraryStore store;
    SkribDocument deck = deckOf({"a", "b", "c"});
    std::unique_ptr<QWidget> win;
    PageStack* stack = nullptr;
    StudyPage* page = nullptr;
    // A test must set this while the card is at rest, before it reads cardShift(). Left at (0, 0),
    // it would make the shift the card's plain position.
    QPoint restPos;
};

// The confirmation on screen (one answered a moment ago may still wait for its deletion).
ConfirmDialog* shownDialog(QWidget* win) {
    for (ConfirmDialog* d : win->findChildren<ConfirmDialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

// Card b is answered as unknown once, so the blocks run a-0, b-1, c-2, b-3 and the run takes four
// answers for three cards.
TEST_F(StudyPageTest, NeverStudiedDeckRunsFromTheFirstCardToTheCompletionView) {
    open(std::nullopt);
    EXPECT_EQ(store.saveCount(), 1);  // the new session is saved at once
    settle();
    EXPECT_EQ(blockName(), "study-card-a-0");
    EXPECT_EQ(progress(), "0 / 3 naučeno • 3 preostalo");
    EXPECT_NE(page->findChild<QWidget*>("answer-hidden"), nullptr);
    EXPECT_NE(page->findChild<QWidget*>("a-question-0"), nullptr);
    // Taken after settle(), when the first card has finished rising. The later cards come to rest
    // at the same place, so one value serves the whole test.
    restPos = page->cardMotion()->pos();

    click("study-reveal");
    settle(400);
    ASSERT_NE(page->findChild<QWidget*>("answer-a-0"), nullptr);
    EXPECT_NE(page->findChild<QWidget*>("a-answer-0"), nullptr);
    EXPECT_FALSE(button("study-reveal")->isVisible());

    // A known card leaves to the right: the same block, only moved.
    QWidget* block = page->cardBlock();
    // Compared halfway through the exit to show that the block is moved without being rebuilt or
    // laid out anew.
    const QSize blockSize = block->size();
    click("study-known");
    pumpEvents();
    // The exit is looked at after 160 ms, and by 320 ms it is over and the next card is in place.
    driver.advanceInFrames(160);
    EXPECT_EQ(page->cardBlock(), block);
    EXPECT_EQ(block->size(), blockSize);
    EXPECT_GT(cardShift().x(), 0);
    EXPECT_EQ(cardShift().y(), 0);
    driver.advanceInFrames(160);
    pumpEvents();
    // Swapped: the next card rises from below.
    EXPECT_EQ(blockName(), "study-card-b-1");
    // One frame is needed for the rise to begin and still leaves the card below its slot.
    driver.advance(16);
    EXPECT_GT(cardShift().y(), 0);
    EXPECT_EQ(cardShift().x(), 0);
    settle(400);
    EXPECT_EQ(cardShift(), QPoint(0, 0));
    EXPECT_EQ(progress(), "1 / 3 naučeno • 2 preostalo");

    // An unknown card leaves to the left and comes back at the end.
    click("study-reveal");
    settle(400);
    click("study-again");
    pumpEvents();
    driver.advanceInFrames(160);
    EXPECT_LT(cardShift().x(), 0);
    settle(800);
    EXPECT_EQ(blockName(), "study-card-c-2");
    answer(true);
    EXPECT_EQ(blockName(), "study-card-b-3");
    EXPECT_EQ(progress(), "2 / 3 naučeno • 1 preostalo");

    // The last answer: no exit, a white fade of 250 ms, then the completion view and the celebration.
    click("study-reveal");
    settle(400);
    click("study-known");
    pumpEvents();
    // 128 ms is about half of the fade, so the overlay is partly there and the completion view is
    // not. The 160 ms that follow make 288 ms, past the end.
    driver.advanceInFrames(128);
    EXPECT_EQ(cardShift(), QPoint(0, 0));
    EXPECT_EQ(page->completion(), nullptr);
    EXPECT_GT(page->celebration()->overlayOpacity(), 0.0);
    driver.advanceInFrames(160);
    pumpEvents();
    ASSERT_NE(page->completion(), nullptr);
    EXPECT_TRUE(page->celebration()->playing());
    EXPECT_EQ(find<TextBlock>(page, "study-repetition-count")->text(), "1.");
    EXPECT_NE(page->findChild<QWidget*>("study-repetition-1"), nullptr);

    // The opening save, then a reveal and a verdict for each of the four answers: nine in all.
    EXPECT_EQ(store.saveCount(), 1 + 4 * 2);
    const StudySession& last = store.savedSessions.last();
    EXPECT_TRUE(last.finished());
    ASSERT_EQ(last.history().size(), 1);
    EXPECT_EQ(last.history().first().unknownQuestions(), 1);
    // The celebration needs no click to end; the 2000 ms of settle() are enough for it to run out.
    settle();
    EXPECT_FALSE(page->celebration()->playing());
}

TEST_F(StudyPageTest, KnownClickedTwiceQuicklySavesOneAnswer) {
    open(std::nullopt);
    settle();
    click("study-reveal");
    settle(400);
    // The opening save and the reveal. The single answer makes it three below.
    ASSERT_EQ(store.saveCount(), 2);
    QPushButton* known = button("study-known");
    QTest::mouseClick(known, Qt::LeftButton);
    EXPECT_FALSE(known->isEnabled());  // disabled while the save runs
    // Sent directly, because click() would fail on the disabled button, and that button is what
    // should swallow this second click.
    QTest::mouseClick(known, Qt::LeftButton);
    settle(800);
    EXPECT_EQ(store.saveCount(), 3);
    EXPECT_EQ(blockName(), "study-card-b-1");
    EXPECT_EQ(store.savedSessions.last().attempts(), 1);
}

TEST_F(StudyPageTest, AFailedSaveOnAgainKeepsTheCardAndSaysWhy) {
    open(std::nullopt);
    settle();
    restPos = page->cardMotion()->pos();
    click("study-reveal");
    settle(400);
    store.failSaves = true;
    click("study-again");
    pumpEvents();
    EXPECT_EQ(barText(page), genericFailure);
    // The exit may start only after the save has succeeded, so a failed one leaves the card
    // standing and not on its way out.
    EXPECT_NE(page->movement()->state(), QAbstractAnimation::Running);
    // Time passes here to show that no motion starts late either.
    driver.advanceInFrames(400);
    EXPECT_EQ(blockName(), "study-card-a-0");
    EXPECT_NE(page->findChild<QWidget*>("answer-a-0"), nullptr);
    EXPECT_EQ(cardShift(), QPoint(0, 0));
    EXPECT_EQ(progress(), "0 / 3 naučeno • 3 preostalo");
    EXPECT_TRUE(button("study-known")->isEnabled());
    EXPECT_TRUE(button("study-again")->isEnabled());

    // The user can repeat the step.
    store.failSaves = false;
    click("study-again");
    settle(800);
    EXPECT_EQ(blockName(), "study-card-b-1");
}

TEST_F(StudyPageTest, LeavingIsRefusedWhileASaveRuns) {
    store.holdSaves = true;
    // The opening save itself is held, so the page is already saving when it first appears.
    open(std::nullopt);
    ASSERT_TRUE(store.hasHeldSave());
    EXPECT_TRUE(find<QWidget>(page, "study-saving")->isVisible());
    for (const char* name : {"study-reveal", "study-reset", "study-reset-all"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    // Both ways out are tried. The back arrow stays enabled, as click() demands, so it is the page
    // that refuses to leave and not the button.
    QTest::keyClick(page, Qt::Key_Escape);
    click("page-back");
    pumpEvents();
    EXPECT_EQ(stack->top(), page);

    store.releaseHeldSave();
    pumpEvents();
    EXPECT_FALSE(find<QWidget>(page, "study-saving")->isVisible());
    EXPECT_TRUE(button("study-reveal")->isEnabled());
    click("page-back");
    pumpEvents();
    EXPECT_EQ(stack->pushedCount(), 0);
}

struct OpeningCase {
    const char* name;
    // Takes the deck as an argument, because the table is built before any fixture, and with it
    // the deck, exists.
    std::function<std::optional<StudySession>(const SkribDocument&)> stored;
    bool restartCompleted;
    int saves;            // the opening state is written at once
    const char* block;    // the card block shown, or "" for the completion view
    qsizetype historyRuns;
};
// Lets GoogleTest name the case in a failure message instead of dumping the bytes of the struct.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class StudyPageOpeningTest : public StudyPageTest, public ::testing::WithParamInterface<OpeningCase> {};

// One save is expected where the page cannot show the stored state as it is: no session, a
// revealed card, or a finished run to be restarted. A run under way keeps its place at b-1 whether
// or not the restart flag is set.
INSTANTIATE_TEST_SUITE_P(
    Table, StudyPageOpeningTest,
    ::testing::Values(
        OpeningCase{"noSession", [](const SkribDocument&) { return std::nullopt; }, false, 1, "study-card-a-0", 0},
        OpeningCase{"revealed", [](const SkribDocument& d) { return StudySession::start(d).reveal(); }, false, 1,
                    "study-card-a-0", 0},
        OpeningCase{"finished", [](const SkribDocument& d) { return finishedRun(d); }, false, 0, "", 1},
        OpeningCase{"finishedRestartCompleted", [](const SkribDocument& d) { return finishedRun(d); }, true, 1,
                    "study-card-a-0", 1},
        OpeningCase{"midRun", [](const SkribDocument& d) { return StudySession::start(d).reveal().answer(true); },
                    false, 0, "study-card-b-1", 0},
        OpeningCase{"midRunRestartCompleted",
                    [](const SkribDocument& d) { return StudySession::start(d).reveal().answer(true); }, true, 0,
                    "study-card-b-1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyPageOpeningTest, OpensOnTheRightStateAndSavesOnlyWhatDiffers) {
    const OpeningCase& c = GetParam();
    open(c.stored(deck), c.restartCompleted);
    settle();
    EXPECT_EQ(store.saveCount(), c.saves);
    // A revealed card is stored covered, and a restarted run takes its history along, so the save
    // holds one run in that case and none in the other two.
    if (c.saves > 0) {
        EXPECT_FALSE(store.savedSessions.first().revealed());
        EXPECT_EQ(store.savedSessions.first().history().size(), c.historyRuns);
    }
    EXPECT_EQ(blockName(), c.block);
    EXPECT_FALSE(page->controller().session().revealed());
    if (QString(c.block).isEmpty()) {
        // A finished run stored earlier: the completion view at once, without celebration.
        ASSERT_NE(page->completion(), nullptr);
        EXPECT_FALSE(page->celebration()->active());
        EXPECT_FALSE(page->celebration()->playing());
        EXPECT_EQ(page->findChild<QWidget*>("study-question-list")->isVisible(), false);
        // Searched from the title's parent, because the completion view has an action of the same
        // name that a search of the whole page could return instead.
        EXPECT_FALSE(find<QWidget>(page, "page-title")->parentWidget()->findChild<QPushButton*>("study-reset-all")->isVisible());
    } else {
        EXPECT_EQ(page->completion(), nullptr);
        EXPECT_NE(page->findChild<QWidget*>("answer-hidden"), nullptr);
        EXPECT_TRUE(button("study-reveal")->isVisible());
    }
}

TEST_F(StudyPageTest, ProgressLineCountsKnownTotalAndRemaining) {
    // Replaced before open(), which builds the page from this member. Twelve cards give a share
    // that does not divide evenly.
    deck = deckOf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    StudySession s = StudySession::start(deck);
    for (int i = 0; i < 7; ++i) s = s.reveal().answer(true);
    open(s);
    EXPECT_EQ(progress(), "7 / 12 naučeno • 5 preostalo");
    // 7 of 12 is 0.5833, and the bar counts in thousandths, so its value is 583.
    EXPECT_EQ(find<QProgressBar>(page, "study-progress-bar")->value(), 583);
}

TEST_F(StudyPageTest, ARevealKeepsTheBlockAndUnfoldsTheAnswer) {
    open(std::nullopt);
    settle();
    QWidget* block = page->cardBlock();
    click("study-reveal");
    pumpEvents();
    // 190 ms stops short of the end of both movements, so the answer is partly unfolded while the
    // placeholder is still folding away.
    driver.advanceInFrames(190);
    auto* switcher = find<AnswerSwitcher>(page, "study-answer-switcher");
    EXPECT_GT(switcher->currentFactor(), 0.0);
    EXPECT_LT(switcher->currentFactor(), 1.0);
    EXPECT_EQ(switcher->outgoingCount(), 1);  // the empty placeholder folds away over 220 ms
    settle(400);
    EXPECT_EQ(switcher->currentFactor(), 1.0);
    EXPECT_EQ(switcher->outgoingCount(), 0);
    // The same pointer as before the reveal: only the answer part changes, and the card around it
    // is not built again.
    EXPECT_EQ(page->cardBlock(), block);
    EXPECT_EQ(blockName(), "study-card-a-0");
}

TEST_F(StudyPageTest, ResetStartsANewRunAndKeepsTheHistory) {
    open(finishedRun(deck));
    settle();
    ASSERT_NE(page->completion(), nullptr);
    QTest::mouseClick(action("study-repeat"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->completion(), nullptr);
    EXPECT_EQ(blockName(), "study-card-a-0");
    // Opening a finished run saves nothing, so this one save is the new run, and it still holds
    // the earlier run in its history.
    ASSERT_EQ(store.saveCount(), 1);
    EXPECT_EQ(store.savedSessions.last().history().size(), 1);
    EXPECT_FALSE(page->celebration()->active());
}

TEST_F(StudyPageTest, ClearingAllProgressAsksFirst) {
    open(finishedRun(deck));
    settle();
    // Listens from before the first question, so the single bar counted at the end also shows that
    // the cancelled attempt raised none.
    QSignalSpy bars(MessageBarHost::of(page), &MessageBarHost::barShown);
    QTest::mouseClick(action("study-reset-all"), Qt::LeftButton);
    pumpEvents();
    ConfirmDialog* dialog = shownDialog(win.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Obrisati sav napredak?");
    EXPECT_EQ(dialog->actionButton()->text(), "Obriši napredak");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(store.saveCount(), 0);
    ASSERT_NE(page->completion(), nullptr);

    QTest::mouseClick(action("study-reset-all"), Qt::LeftButton);
    pumpEvents();
    // Looked up again, because the earlier pointer belongs to the dialog that was cancelled.
    dialog = shownDialog(win.get());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(store.saveCount(), 1);
    EXPECT_TRUE(store.savedSessions.last().history().isEmpty());
    EXPECT_EQ(blockName(), "study-card-a-0");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.first().first().toString(), "Sav napredak ovog skupa je obrisan.");
}

TEST_F(StudyPageTest, AFailedClearKeepsTheProgressAndShowsNoNotice) {
    // Starts with one finished run in the history and card a already answered, so a clearing that
    // took effect in spite of the failure would show in the history, the block and the progress
    // line alike.
    StudySession midRun = StudySession::start(deck, finishedRun(deck).history()).reveal().answer(true);
    open(midRun);
    settle();
    QSignalSpy bars(MessageBarHost::of(page), &MessageBarHost::barShown);
    store.failSaves = true;
    click("study-reset-all");  // the bar's icon in the question state
    pumpEvents();
    ConfirmDialog* dialog = shownDialog(win.get());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    settle();
    // Exactly one bar, and it is the failure: the notice that progress was cleared must not appear
    // before the save has succeeded.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.first().first().toString(), genericFailure);
    EXPECT_EQ(blockName(), "study-card-b-1");
    EXPECT_EQ(page->controller().session().history().size(), 1);
    EXPECT_EQ(progress(), "1 / 3 naučeno • 2 preostalo");
}

TEST_F(StudyPageTest, ReturnToLibraryClosesThePage) {
    open(finishedRun(deck));
    settle();
    QTest::mouseClick(action("study-return-library"), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(stack->pushedCount(), 0);
}

TEST_F(StudyPageTest, ReducedMotionDuringAnExitFinishesTheStepAtOnce) {
    open(std::nullopt);
    settle();
    restPos = page->cardMotion()->pos();
    click("study-reveal");
    settle(400);
    click("study-known");
    pumpEvents();
    // 96 ms is well inside the exit, so the step is still waiting for its motion when the setting
    // changes.
    driver.advanceInFrames(96);
    ASSERT_GT(cardShift().x(), 0);
    // No time passes after this. The change itself has to end the running motion, otherwise the
    // step would go on waiting and the controller would stay in its saving state.
    settings.setDisableAnimations(true);
    pumpEvents();
    EXPECT_EQ(blockName(), "study-card-b-1");
    // The next card stands in its slot at once: with motion reduced it does not rise from below
    // either.
    EXPECT_EQ(cardShift(), QPoint(0, 0));
    EXPECT_FALSE(page->controller().saving());
}

// The same steps with motion reduced: nothing moves, fades or celebrates, and the same sessions are stored.
struct ReducedCase {
    const char* name;
    bool disableAnimations;
    bool accessibleNavigation;
};
void PrintTo(const ReducedCase& c, std::ostream* os) { *os << c.name; }

class StudyPageReducedTest : public StudyPageTest, public ::testing::WithParamInterface<ReducedCase> {};

// Each setting is switched on without the other, so each one must be enough to stop the motion.
INSTANTIATE_TEST_SUITE_P(Table, StudyPageReducedTest,
                         ::testing::Values(ReducedCase{"animationsDisabled", true, false},
                                           ReducedCase{"accessibleNavigation", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyPageReducedTest, StepsAreTheSameWithoutMotion) {
    // First with motion, to learn what is stored.
    open(std::nullopt);
    settle();
    // The verdicts fall on a, b, c and then b again, so the run includes a card that comes back
    // and ends in the completion view.
    for (bool known : {true, false, true, true}) answer(known);
    ASSERT_NE(page->completion(), nullptr);
    // Kept as a copy, because the store's list is emptied before the second run so that both lists
    // can be compared index by index.
    const QList<StudySession> withMotion = store.savedSessions;
    stack->close(page);
    pumpEvents();
    store.savedSessions.clear();

    settings.setDisableAnimations(GetParam().disableAnimations);
    settings.setAccessibleNavigation(GetParam().accessibleNavigation);
    open(std::nullopt);
    // Spies on the changes of state and not on the state alone: a motion that started and ended
    // between two checks would otherwise go unnoticed.
    QSignalSpy moved(page->movement(), &QAbstractAnimation::stateChanged);
    QSignalSpy faded(page->completionFade(), &QAbstractAnimation::stateChanged);
    pumpEvents();
    for (bool known : {true, false, true, true}) {
        click("study-reveal");
        pumpEvents();
        click(known ? "study-known" : "study-again");
        pumpEvents();  // no time passes: each step shows at once
    }
    ASSERT_NE(page->completion(), nullptr);
    // Read without letting any time pass, so not even the beginning of a fade or a celebration may
    // show.
    EXPECT_EQ(page->celebration()->overlayOpacity(), 0.0);
    EXPECT_FALSE(page->celebration()->playing());
    for (const QList<QVariant>& change : moved)
        EXPECT_NE(change.at(0).value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
    for (const QList<QVariant>& change : faded)
        EXPECT_NE(change.at(0).value<QAbstractAnimation::State>(), QAbstractAnimation::Running);

    // An assertion and not an expectation, because the loop below indexes both lists by the length
    // of the first.
    ASSERT_EQ(store.savedSessions.size(), withMotion.size());
    for (qsizetype i = 0; i < withMotion.size(); ++i) {
        EXPECT_EQ(store.savedSessions[i].remaining(), withMotion[i].remaining()) << i;
        EXPECT_EQ(store.savedSessions[i].revealed(), withMotion[i].revealed()) << i;
        EXPECT_EQ(store.savedSessions[i].attempts(), withMotion[i].attempts()) << i;
        EXPECT_EQ(store.savedSessions[i].history().size(), withMotion[i].history().size()) << i;
    }
}

TEST_F(StudyPageTest, PicturesOfTheQuestionAndTheCompletionView) {
    // Card a goes to the end as unknown and b is known, so the queue is c, a and the picture shows
    // c. The two known answers further down then finish the run.
    open(StudySession::start(deck).reveal().answer(false).reveal().answer(true));
    settle();
    click("study-reveal");
    settle(600);
    const QImage question = win->grab().toImage();
    EXPECT_TRUE(saveScreenshot(question, "study-page"));
    // The answer stands on its green panel.
    const QWidget* panel = find<QWidget>(page, "answer-panel");
    const QRect panelArea(panel->mapTo(win.get(), QPoint()), panel->size());
    // A third of the panel is the lower bound, which leaves room for the text and whatever else is
    // drawn over the green.
    EXPECT_GT(countNear(question, panelArea, QColor(0x04, 0xB4, 0x00)), panelArea.width() * panelArea.height() / 3);

    click("study-known");
    settle(800);
    answer(true);
    settle(2000);
    ASSERT_NE(page->completion(), nullptr);
    const QImage done = win->grab().toImage();
    EXPECT_TRUE(saveScreenshot(done, "study-completion"));
    // A white bar with dark ink over a white page.
    const QRect bar(0, 0, done.width(), 64);
    // Nine tenths of the strip must be white within a small tolerance; the rest is left for the
    // title and icons.
    EXPECT_GT(countNear(done, bar, Qt::white, 6), bar.width() * bar.height() * 9 / 10);
}

// ---- The verdict buttons ----

struct VerdictCase {
    int width;
    bool sideBySide;
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.width; }

class VerdictButtonsTest : public UiTest, public ::testing::WithParamInterface<VerdictCase> {};

// 599 and 600 stand on either side of the change of layout, while 320 and 772 check it well away
// from the limit.
INSTANTIATE_TEST_SUITE_P(Widths, VerdictButtonsTest,
                         ::testing::Values(VerdictCase{320, false}, VerdictCase{599, false}, VerdictCase{600, true},
                                           VerdictCase{772, true}),
                         [](const auto& info) { return "w" + std::to_string(info.param.width); });

TEST_P(VerdictButtonsTest, StandSideBySideFrom600) {
    auto win = window(900, 400);
    auto* buttons = new VerdictButtons(win.get());
    const int w = GetParam().width;
    // No layout manages the widget here, so the test asks for the height that belongs to the width
    // and sets both itself.
    buttons->setGeometry(0, 0, w, buttons->heightForWidth(w));
    buttons->show();
    pumpEvents();
    const QRect known = buttons->known()->geometry();
    const QRect again = buttons->again()->geometry();
    EXPECT_EQ(buttons->known()->text(), "ZNAM");
    EXPECT_EQ(buttons->again()->text(), "PONOVI");
    if (GetParam().sideBySide) {
        EXPECT_EQ(known.top(), again.top());
        EXPECT_EQ(known.width(), again.width());
        EXPECT_EQ(known.left(), 0);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. At width 600
        // each button is 294 wide: the first covers 0 to 293, the second starts at 306, and 306 -
        // 293 - 1 is 12.
        EXPECT_EQ(again.left() - known.right() - 1, 12);
        EXPECT_EQ(again.right(), w - 1);
    } else {
        EXPECT_EQ(known.width(), w);
        EXPECT_EQ(again.width(), w);
        // bottom() is also the last pixel inside, so the same subtraction gives the gap of 12
        // between the stacked buttons.
        EXPECT_EQ(again.top() - known.bottom() - 1, 12);
    }
}

}  // namespace
