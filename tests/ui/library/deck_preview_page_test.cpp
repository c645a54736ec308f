/*
 * Checks when a deck preview offers to continue a run, and what the preview page shows and does
 * once it is pushed on a page stack. The resume rule is tested on its own, as a static call that
 * takes an optional session. The page tests pass the resume flag in by hand, so they need no
 * session. They go through open(), which pushes the page and pumps events before anything is read;
 * cards may be built later still, so tests that look at them wait on builtCards() first.
 */
#include "support/ui_test_support.h"

#include "support/document_samples.h"
#include "support/pump_events.h"
#include "ui/cards/side_content.h"
#include "ui/library/deck_preview_page.h"
#include "ui/shell/page_stack.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <ostream>

namespace {

// The four ways a deck can stand when its preview opens.
struct StartCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits and underscores only.
    const char* name;
    // When false the optional session stays empty, and answered, revealed and finished are not
    // read.
    bool saved;
    int answered;  // answers given in the saved run
    // Applied last, after the answers, so it leaves the current card shown but not yet answered.
    // No row sets it together with finished.
    bool revealed;
    bool finished;
    bool resume;
};

// GoogleTest finds this through the type's namespace and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class PreviewStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PreviewStart, ResumesOnlyABegunRun) {
    const StartCase& c = GetParam();
    const SkribDocument deck = samples::deck(3);
    std::optional<StudySession> session;
    if (c.saved) {
        StudySession s = StudySession::start(deck, "rev");
        // The result is assigned back so that each round goes on from the last one. One answer in
        // a deck of three leaves the run begun but unfinished.
        for (int i = 0; i < c.answered; ++i) s = s.reveal().answer(true);
        // Loops on finished() rather than on a card count, so the "finished" row can keep answered
        // at 0.
        if (c.finished)
            while (!s.finished()) s = s.reveal().answer(true);
        if (c.revealed) s = s.reveal();
        session = s;
    }
    EXPECT_EQ(DeckOverviewPage::resumes(session), c.resume);
}

// "queued_not_begun" and "begun_by_the_answer_shown" both have 0 answers and differ only in
// revealed, yet expect opposite results. A rule that merely counted answers would fail here.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewStart,
                         ::testing::Values(StartCase{"never_studied", false, 0, false, false, false},
                                           StartCase{"queued_not_begun", true, 0, false, false, false},
                                           StartCase{"begun_by_an_answer", true, 1, false, false, true},
                                           StartCase{"begun_by_the_answer_shown", true, 0, true, false, true},
                                           StartCase{"finished", true, 0, false, true, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

class DeckPreviewPageTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win = window(900, 700);
    // Null until SetUp() takes it from win, so it can't be used in a member initializer.
    PageStack* stack = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        stack = pageStackIn(win.get());
    }

    // The page is created without a parent and handed to the stack; closed is the callback the
    // stack gets along with it.
    DeckOverviewPage* open(const SkribDocument& deck, bool resume, std::function<void()> closed = {}) {
        auto* page = new DeckOverviewPage(deck, resume);
        stack->push(page, std::move(closed));
        pumpEvents();
        return page;
    }
};

TEST_F(DeckPreviewPageTest, HeaderCardsAndTheStartLabel) {
    SkribDocument deck = samples::deck(2);
    deck.title = "<b>Biologija</b>";
    deck.description = "Stanice i tkiva";
    deck.cards[1].answer = samples::imageSide(samples::png(40, 3), "Mitohondrij");
    DeckOverviewPage* page = open(deck, false);
    EXPECT_EQ(find<QLabel>(page, "page-title")->text(), "<b>Biologija</b>");
    // text() returns the same string whether or not the tags are rendered, so only the format
    // check proves that a title with markup is shown literally.
    EXPECT_EQ(find<QLabel>(page, "page-title")->textFormat(), Qt::PlainText);
    EXPECT_EQ(find<QLabel>(page, "overview-count")->text(),
              QString::fromUtf8("2 kartica · Pitanja i odgovori prikazani su zajedno."));
    EXPECT_EQ(find<QLabel>(page, "overview-description")->text(), "Stanice i tkiva");
    EXPECT_EQ(page->startButton()->objectName(), "overview-start-study");
    EXPECT_EQ(page->startButton()->text(), QString::fromUtf8("Započni testiranje"));
    // Card widgets don't have to exist when open() returns; the lookup by card id below depends on
    // this wait.
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() == 2; }));
    QWidget* second = find(page, "overview-" + deck.cards[1].id);
    ASSERT_NE(second, nullptr);
    // The answer side sits in the green panel, its picture with it.
    auto* panel = second->findChild<AnswerPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->content()->label(), "Odgovor");
    EXPECT_NE(panel->content()->picture(), nullptr);
}

TEST_F(DeckPreviewPageTest, NoDescriptionBlockAndTheResumeLabel) {
    SkribDocument deck = samples::deck(1);
    deck.description.clear();
    DeckOverviewPage* page = open(deck, true);
    // An empty description must leave no label at all, not just an empty one, so the lookup is
    // expected to come back null.
    EXPECT_EQ(page->findChild<QLabel*>("overview-description"), nullptr);
    EXPECT_EQ(page->startButton()->text(), "Nastavi testiranje");
}

TEST_F(DeckPreviewPageTest, ALargeDeckBuildsOnlyWhatScrollsIntoView) {
    const SkribDocument deck = samples::deck(2000);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 0; }));
    // Lets the opening batch settle before it is counted; otherwise cards still arriving from it
    // could satisfy the later wait without any scrolling.
    pumpEvents();
    const int first = page->builtCards();
    EXPECT_LT(first, 40) << "only the first screens are built";
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > first; }));
    // Even a jump to the very end must not build the bulk of the 2000 cards.
    EXPECT_LT(page->builtCards(), 200);
    // With cards built in deck order, index first is the next one after the opening batch: if 12
    // were built, they are 0 to 11, and this looks for card 12.
    EXPECT_NE(page->findChild<QWidget*>("overview-" + deck.cards[first].id), nullptr);
}

TEST_F(DeckPreviewPageTest, StartAsksToStudyAndBackClosesWithoutIt) {
    const SkribDocument deck = samples::deck(2);
    int requested = 0;
    bool closed = false;
    DeckOverviewPage* page = open(deck, false, [&] { closed = true; });
    QObject::connect(page, &DeckOverviewPage::studyRequested, [&] { ++requested; });
    QTest::keyClick(page->startButton(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_EQ(requested, 0);
    // Escape has taken the page off the stack, so the second half starts from an empty one.
    EXPECT_EQ(stack->pushedCount(), 0);

    page = open(deck, false);
    // The earlier connection belonged to the first page, so the new one needs its own. The counter
    // is still 0, so the final 1 comes from this click alone.
    QObject::connect(page, &DeckOverviewPage::studyRequested, [&] { ++requested; });
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    EXPECT_EQ(requested, 1);
}

}  // namespace
