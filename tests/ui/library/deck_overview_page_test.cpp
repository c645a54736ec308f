/*
 * Checks the deck preview page: its header and start button, when it offers to resume, and above
 * all the long list of question and answer rows. The list makes rows as the view nears them,
 * destroys those far away and makes them again on return, while builtCards() goes on counting the
 * cards reached so far. The tests scroll by wheel, by scrollbar and by jumps, and then compare the
 * rows in view with the heights their content needs. Pictures are decoded later and can change a
 * row's height, so tests that measure wait for them and pump events first.
 */
#include "support/ui_test_support.h"

#include "support/document_samples.h"
#include "support/picture_builder.h"
#include "support/pump_events.h"
#include "support/window_system_input.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/side_content.h"
#include "ui/library/deck_overview_page.h"
#include "ui/library/deck_preview_rows.h"
#include "ui/shell/page_stack.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <ostream>

namespace {

// The four ways a deck can stand when its preview opens.
struct StartCase {
    const char* name;
    bool saved;
    // Each answer is preceded by a reveal, as in a real run.
    int answered;  // answers given in the saved run
    bool revealed;
    bool finished;
    // The expected result: whether the preview offers to go on with the run.
    bool resume;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class PreviewStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PreviewStart, ResumesOnlyABegunRun) {
    const StartCase& c = GetParam();
    const SkribDocument deck = samples::deck(3);
    std::optional<StudySession> session;
    if (c.saved) {
        StudySession s = StudySession::start(deck, "rev");
        // reveal() and answer() return the next session, so the result has to be assigned back for
        // the run to advance.
        for (int i = 0; i < c.answered; ++i) s = s.reveal().answer(true);
        if (c.finished)
            while (!s.finished()) s = s.reveal().answer(true);
        // Applied last, so the run stops with an answer shown but not yet given; this alone counts
        // as begun.
        if (c.revealed) s = s.reveal();
        session = s;
    }
    EXPECT_EQ(DeckOverviewPage::resumes(session), c.resume);
}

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
    PageStack* stack = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        // The stack lives in the window, so it can be fetched only once the base set-up has run.
        stack = pageStackIn(win.get());
    }

    // Puts the page on the stack and lets it lay itself out. The first rows may still be on their
    // way when this returns, so tests wait on builtCards() before touching a row. The closed
    // callback runs when the page leaves the stack.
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
    // The title holds markup on purpose: plain text format is what makes the tags appear as typed.
    EXPECT_EQ(find<QLabel>(page, "page-title")->textFormat(), Qt::PlainText);
    EXPECT_EQ(find<QLabel>(page, "overview-count")->text(),
              QString::fromUtf8("2 kartice · Pitanja i odgovori prikazani su zajedno."));
    EXPECT_EQ(find<QLabel>(page, "overview-description")->text(), "Stanice i tkiva");
    EXPECT_EQ(page->startButton()->objectName(), "overview-start-study");
    EXPECT_EQ(page->startButton()->text(), QString::fromUtf8("Započni testiranje"));
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() == 2; }));
    // A card's frame is named "overview-" followed by the card id; the tests below find rows by
    // this name too.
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
    EXPECT_EQ(page->findChild<QLabel*>("overview-description"), nullptr);
    EXPECT_EQ(page->startButton()->text(), "Nastavi testiranje");
}

TEST_F(DeckPreviewPageTest, ALargeDeckBuildsOnlyWhatScrollsIntoView) {
    const SkribDocument deck = samples::deck(2000);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 0; }));
    pumpEvents();
    // Cards are reached in order from index 0, so this count is also the index of the first card
    // not yet made, which is how it is used at the end.
    const int first = page->builtCards();
    EXPECT_LT(first, 40) << "only the first screens are built";
    QScrollBar* bar = page->list()->verticalScrollBar();
    // The range covers the cards reached so far, so its maximum is not the end of the deck. Going
    // there brings on the next cards, not all 2000.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > first; }));
    EXPECT_LT(page->builtCards(), 200);
    EXPECT_NE(page->findChild<QWidget*>("overview-" + deck.cards[first].id), nullptr);
}

// Cards of every shape a side can take, in turn: short and wrapping text, bold spans, a large font,
// a picture, a picture that cannot be shown, a clip, and no text at all beside a picture.
SkribDocument mixedDeck(int cards) {
    SkribDocument deck = samples::deck(cards);
    const SharedBytes picture(pictures::encoded(pictures::filled(160, 90, QColor(30, 120, 200)), "PNG"));
    const SharedBytes damaged(samples::png(40, 7));
    const SharedBytes clip(samples::wav(64, 1));
    // The divisors overlap so that features combine in many ways, and the order of the steps
    // matters: where 5 and 11 both divide the index, the damaged picture replaces the good one.
    // Card 0 meets every condition and ends with a picture as its question and with long text, the
    // damaged picture and a clip as its answer.
    for (int i = 0; i < cards; ++i) {
        SkribCard& card = deck.cards[i];
        if (i % 3 == 0)
            card.question.text = QStringLiteral("Pitanje %1: koji je glavni grad države koja se u ovom popisu "
                                                "nalazi pod ovim brojem i koliko stanovnika ima danas?")
                                     .arg(i + 1);
        // Covers the first seven characters, the word "Pitanje" in the long questions.
        if (i % 2 == 0) card.question.boldRanges = {{0, 7}};
        if (i % 7 == 0) card.question.fontSize = 40;
        if (i % 4 == 0)
            card.answer.text = QStringLiteral("Odgovor %1, dulji tekst koji se prelama u više redaka, kako to biva "
                                              "s objašnjenjima uz pitanja u pravim skupovima kartica.")
                                   .arg(i + 1);
        if (i % 5 == 0) card.answer.image = picture;
        if (i % 11 == 0) card.answer.image = damaged;
        if (i % 13 == 0) card.answer.audio = clip;
        if (i % 17 == 0) {
            card.question.text.clear();
            // Cleared with the text, since the ranges set above would otherwise refer to
            // characters that are gone.
            card.question.boldRanges.clear();
            card.question.image = picture;
        }
    }
    return deck;
}

bool picturesReady(const QWidget* root) {
    const QList<BoundedImage*> images = root->findChildren<BoundedImage*>();
    // With no pictures under root this is true at once, so decks without images do not wait. A
    // picture that cannot be shown has to report ready as well, or the waits would time out.
    return std::all_of(images.begin(), images.end(), [](const BoundedImage* image) { return image->isReady(); });
}

// One turn of the mouse wheel over the middle of the list, given to the widget under the pointer and,
// while no one takes it, to the widgets around it, as the window system's wheel goes.
void wheelNotch(QScrollArea* list) {
    QWidget* viewport = list->viewport();
    const QPoint centre = viewport->rect().center();
    // The deepest child at the centre, or null when nothing lies there; then the viewport itself
    // is the first to get the event.
    QWidget* under = viewport->childAt(centre);
    for (QWidget* w = under ? under : viewport; w; w = w->parentWidget()) {
        const QPointF at = w->mapFrom(viewport, centre);
        // A new event for each widget, with the position in that widget's own coordinates. An
        // angle of -360 is three standard steps of 120, downwards.
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        const bool taken = QApplication::sendEvent(w, &wheel) && wheel.isAccepted();
        // Ends at the list whether or not it took the wheel, so the event does not go on to the
        // page or the window.
        if (taken || w == list) break;
    }
    QApplication::processEvents();
}

class DeckPreviewScrollTest : public DeckPreviewPageTest {
protected:
    void SetUp() override {
        DeckPreviewPageTest::SetUp();
        SideContent::setAudioControlFactory([](const SharedBytes&, const QString&, const QString& label, QWidget* parent) {
            auto* button = Theme::outlinedButton(QStringLiteral("Reproduciraj zvuk — ") + label, parent);
            button->setObjectName(QStringLiteral("audio"));
            return button;
        });
    }
    void TearDown() override {
        SideContent::setAudioControlFactory({});
        DeckPreviewPageTest::TearDown();
    }

    // Opens `deck`, scrolls a little, narrows the window and checks the rows then in view.
    void checkRowsAfterNarrowing(const SkribDocument& deck);

    // What a side's view should be: the height of `lone`, a SideContent of the same side shown
    // nowhere, for the width it has.
    static QString sideFault(const SideContent* shown, const SideContent& lone) {
        // Sides that wrap get their height from the width shown; the others have one fixed height
        // from their size hint.
        const int wanted = lone.hasHeightForWidth() ? lone.heightForWidth(shown->width()) : lone.sizeHint().height();
        if (shown->height() != wanted)
            return QStringLiteral("%1 is %2 px high at %3 px, alone %4 px")
                .arg(shown->label())
                .arg(shown->height())
                .arg(shown->width())
                .arg(wanted);
        if (const QTextEdit* text = shown->textView()) {
            // Rounded up, because a document of 40.2 px in a 40 px view would lose part of its
            // last line.
            const int textHeight = int(std::ceil(text->document()->size().height()));
            if (text->height() < textHeight)
                return QStringLiteral("%1 text cut: %2 of %3 px").arg(shown->label()).arg(text->height()).arg(textHeight);
        }
        return {};
    }
};

// Wheels through all 2000 mixed cards and gathers faults in a list instead of failing at the first
// one, so a run reports how many rows are wrong. Each row is measured once, the first time it
// comes into view, while the joins between neighbouring rows are checked on every pass.
TEST_F(DeckPreviewScrollTest, EveryRowScrolledThroughHasTheFullHeightOfItsSides) {
    const SkribDocument deck = mixedDeck(2000);
    QHash<QString, int> cardOf;
    for (int i = 0; i < deck.cards.size(); ++i) cardOf.insert("overview-" + deck.cards[i].id, i);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 0; }));
    QScrollBar* bar = page->list()->verticalScrollBar();
    QStringList faults;
    std::vector<bool> checked(deck.cards.size());
    const QWidget* lastRow = nullptr;
    // The rows in view, each checked the first time it shows: its height, its place under the row
    // above, and the height of each of its sides against the same side shown nowhere.
    const auto checkRowsInView = [&] {
        // Heights are not final until the pictures are decoded, so nothing is measured before
        // that. The early return leaves the rows unchecked, and a later pass may still take them.
        if (!pumpUntil([&] { return picturesReady(page); }, 20000)) {
            faults << QStringLiteral("pictures not decoded");
            return;
        }
        pumpEvents();
        const QRect view = page->list()->viewport()->rect();
        // Ordered by card index, so a row's upper neighbour is simply the entry for i - 1, if that
        // one is in view too.
        std::map<int, const QWidget*> inView;
        for (const QFrame* frame : page->findChildren<QFrame*>()) {
            const auto card = cardOf.constFind(frame->objectName());
            if (card == cardOf.constEnd() || !frame->isVisible()) continue;
            // The named frame sits inside the row; the row is the widget the list places and
            // sizes.
            const QWidget* row = frame->parentWidget();
            if (view.intersects(QRect(row->mapTo(page->list()->viewport(), QPoint()), row->size())))
                inView.emplace(*card, row);
        }
        for (auto [i, row] : inView) {
            const auto above = inView.find(i - 1);
            const QString card = QStringLiteral("card %1: ").arg(i + 1);
            // QRect::bottom() is the last pixel inside: a row at 100 that is 50 high ends at 149,
            // and the next must start at 150.
            if (above != inView.end() && row->y() != above->second->geometry().bottom() + 1)
                faults << card + QStringLiteral("row at %1, the one above ends at %2")
                                     .arg(row->y())
                                     .arg(above->second->geometry().bottom());
            // Taken before the skip below, so it is refreshed on every pass. The row may have been
            // destroyed and made again since it was first checked.
            if (i == deck.cards.size() - 1) lastRow = row;
            if (checked[i]) continue;
            checked[i] = true;
            if (row->height() != row->heightForWidth(row->width()))
                faults << card + QStringLiteral("row %1 px high, needs %2")
                                     .arg(row->height())
                                     .arg(row->heightForWidth(row->width()));
            const QList<SideContent*> sides = row->findChildren<SideContent*>();
            if (sides.size() != 2) {
                faults << card + QStringLiteral("%1 sides").arg(sides.size());
                continue;
            }
            for (const SideContent* side : sides) {
                const bool question = side->label() == "Pitanje";
                // The same content in a widget without a parent, never shown, gives the height
                // free of the list's influence. It is polished first so that its style and fonts
                // are settled before it is measured.
                SideContent alone(question ? deck.cards[i].question : deck.cards[i].answer, side->label());
                alone.ensurePolished();
                if (!pumpUntil([&] { return picturesReady(&alone); })) faults << card + QStringLiteral("lone picture");
                const QString fault = sideFault(side, alone);
                if (!fault.isEmpty()) faults << card + fault;
            }
        }
    };
    // Down with the wheel until the end of the list stays put with every card made.
    int stuck = 0;
    for (int notches = 0; notches < 20000 && stuck < 200; ++notches) {
        const int before = bar->value();
        wheelNotch(page->list());
        checkRowsInView();
        if (bar->value() == bar->maximum() && page->builtCards() == 2000) break;
        // Counts notches in a row that did not move the bar. Standing still for a while is normal
        // while further rows are made, so only 200 in succession end the loop.
        stuck = bar->value() == before ? stuck + 1 : 0;
    }
    ASSERT_EQ(page->builtCards(), 2000) << "the wheel reached " << bar->value() << " of " << bar->maximum();
    pumpEvents();
    const int end = bar->value();
    pumpEvents();
    EXPECT_EQ(bar->value(), end) << "the list moved on its own";
    EXPECT_EQ(end, bar->maximum());
    // Run again now that the list is settled, so that lastRow points at the row that exists at
    // this moment.
    checkRowsInView();
    EXPECT_EQ(std::count(checked.begin(), checked.end(), false), 0) << "rows never seen in view";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first: " << faults.mid(0, 5).join('\n').toStdString();
    // The list ends with its margin under the last card.
    ASSERT_NE(lastRow, nullptr);
    // The content ends 24 px below the last row; bottom() + 1 is the first pixel under it.
    EXPECT_EQ(page->list()->widget()->height(), lastRow->geometry().bottom() + 1 + 24);
}

// The frames of the cards whose rows exist now, by card.
std::map<int, const QFrame*> cardFrames(const DeckOverviewPage* page) {
    std::map<int, const QFrame*> frames;
    // Goes through the whole deck but returns only cards whose frame exists now. Its size is
    // therefore the number of live rows, in contrast to builtCards(), which does not fall when
    // rows are destroyed.
    for (int i = 0; i < page->document().cards.size(); ++i)
        if (const auto* frame = page->findChild<QFrame*>("overview-" + page->document().cards[i].id))
            frames.emplace(i, frame);
    return frames;
}

TEST_F(DeckPreviewScrollTest, RowsFarFromTheViewAreDestroyedAndMadeAgainOnTheWayBack) {
    const SkribDocument deck = mixedDeck(300);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 2; }));
    // The text of the second card holds the focus, as after selecting in it.
    QTextEdit* focused = find<QFrame>(page, "overview-" + deck.cards[1].id)->findChild<QTextEdit*>("side-text");
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    QScrollBar* bar = page->list()->verticalScrollBar();
    QWidget* viewport = page->list()->viewport();
    int still = 0;
    // Goes down one view at a time, so that no card is passed over. Three turns without movement
    // are needed, with all 300 cards reached, because the range can still grow after the bar has
    // stopped.
    while (still < 3) {
        const int before = bar->value();
        bar->setValue(bar->value() + viewport->height());
        pumpEvents();
        still = bar->value() == before && page->builtCards() == 300 ? still + 1 : 0;
    }
    ASSERT_TRUE(pumpUntil([&] { return picturesReady(page); }));
    pumpEvents();
    const std::map<int, const QFrame*> atEnd = cardFrames(page);
    ASSERT_FALSE(atEnd.empty());
    EXPECT_LT(atEnd.size(), 60u) << "rows kept at the end of the list";
    EXPECT_EQ(atEnd.rbegin()->first, 299);
    // The exception to the clearing away: destroying the row with the focus would take it from the
    // user. Card 0 right above it is gone, so the row was kept for its focus and not for its
    // place.
    EXPECT_TRUE(atEnd.count(1)) << "the row that holds the focus is kept";
    EXPECT_FALSE(atEnd.count(0));
    EXPECT_TRUE(focused->hasFocus());
    // Pictures go with their rows, so their number is bounded as well.
    EXPECT_LT(page->findChildren<BoundedImage*>().size(), 30);

    // Back at the top, the first rows are there again, in place and in full.
    bar->setValue(0);
    ASSERT_TRUE(pumpUntil([&] { return picturesReady(page) && cardFrames(page).count(0); }));
    pumpEvents();
    EXPECT_EQ(bar->value(), 0);
    const QWidget* first = cardFrames(page).at(0)->parentWidget();
    EXPECT_TRUE(first->isVisible());
    // The first row starts under the top margin of 24 px and the header. Being made again must not
    // shift it.
    EXPECT_EQ(first->y(), 24 + find(page, "overview-header")->height());
    EXPECT_EQ(first->height(), first->heightForWidth(first->width()));
    EXPECT_FALSE(cardFrames(page).count(299));
}

TEST_F(DeckPreviewScrollTest, TheWindowSystemsWheelScrollsToTheEndWithOnlyTheRowsNearTheViewMade) {
    const SkribDocument deck = mixedDeck(200);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 2; }));
    QScrollBar* bar = page->list()->verticalScrollBar();
    QWidget* viewport = page->list()->viewport();
    // Turned over the middle of the list, where a card's text or picture takes the wheel first.
    int stuck = 0;
    // Ends when the bar is at its maximum with all 200 cards reached, or after 20 turns without
    // movement. The maximum alone is not enough, since the range grows as cards are made.
    while (stuck < 20 && !(bar->value() == bar->maximum() && page->builtCards() == 200)) {
        const int before = bar->value();
        window_input::wheel(viewport, -5);
        stuck = bar->value() == before ? stuck + 1 : 0;
    }
    ASSERT_EQ(page->builtCards(), 200) << "the wheel stopped at " << bar->value() << " of " << bar->maximum();
    pumpEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    const std::map<int, const QFrame*> made = cardFrames(page);
    ASSERT_FALSE(made.empty());
    // The highest key in the map is the last card; together with the missing card 0 it shows that
    // the live rows have moved along with the view.
    EXPECT_EQ(made.rbegin()->first, 199);
    EXPECT_TRUE(made.rbegin()->second->isVisible());
    EXPECT_LT(made.size(), 60u);
    EXPECT_FALSE(made.count(0));
}

// Separates what the scroll step makes at once from what it leaves for later. The view must be
// filled without gaps before any event is handled, no card beyond it may be made in that step, and
// the next card follows once the loop runs.
TEST_F(DeckPreviewScrollTest, AJumpShowsTheCardsInViewAtOnceAndMakesTheNextOnesOnLaterTurns) {
    const SkribDocument deck = mixedDeck(300);
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 2; }));
    pumpEvents();
    QScrollBar* bar = page->list()->verticalScrollBar();
    QWidget* viewport = page->list()->viewport();
    // The rows the screen shows, by card, where it shows them.
    const auto shown = [&] {
        std::map<int, QRect> rows;
        for (const auto& [i, frame] : cardFrames(page)) {
            const QWidget* row = frame->parentWidget();
            const QRect place(row->mapTo(viewport, QPoint()), row->size());
            // Rows kept outside the view are left out, so the map holds just what a user would
            // see.
            if (row->isVisible() && viewport->rect().intersects(place)) rows.emplace(i, place);
        }
        return rows;
    };
    for (int jump = 1; jump <= 4; ++jump) {
        SCOPED_TRACE(jump);
        // Settled, pictures and all; then to just short of the end of the cards reached so far (the
        // next card would start under the view), looked at before any other turn of the loop.
        ASSERT_TRUE(pumpUntil([&] { return picturesReady(page); }));
        pumpEvents();
        const int reached = page->builtCards();
        // At the maximum the bottom margin lies under the last card reached. Going back by the
        // margin and 10 px more leaves that card's lower edge just below the view, so no further
        // card is due yet.
        bar->setValue(bar->maximum() - PreviewRows::margin - 10);
        const std::map<int, QRect> rows = shown();
        ASSERT_FALSE(rows.empty());
        // The first visible row starts at or above the top edge; a positive value would mean empty
        // space over it.
        EXPECT_LE(rows.begin()->second.top(), 0) << "a gap over card " << rows.begin()->first + 1;
        int next = rows.begin()->first;
        int top = rows.begin()->second.top();
        // Rows must follow one another in card index and in pixels, each starting right below the
        // one before.
        for (const auto& [i, place] : rows) {
            EXPECT_EQ(i, next) << "card " << next + 1 << " missing from the view";
            EXPECT_EQ(place.top(), top) << "card " << i + 1;
            next = i + 1;
            top = place.bottom() + 1;
        }
        const int last = rows.rbegin()->first;
        EXPECT_GE(rows.rbegin()->second.bottom(), viewport->height() - 1) << "a gap under card " << last + 1;
        // Cards first reached by this jump must be among the visible rows; anything beyond would
        // be work the step should leave for later.
        for (int i = reached; i < page->builtCards(); ++i)
            EXPECT_TRUE(rows.count(i)) << "card " << i + 1 << " made past the view in the step of the jump";
        // The cards after it are made, and shown, while the loop is idle.
        ASSERT_TRUE(pumpUntil([&] {
            const std::map<int, const QFrame*> made = cardFrames(page);
            const auto after = made.find(last + 1);
            return after != made.end() && after->second->isVisible();
        }));
    }
}

TEST_F(DeckPreviewScrollTest, ANarrowerWindowGivesTheRowsInViewTheirHeightForTheNewWidth) {
    // Sides that wrap again at the new width, and short ones whose rows keep their height.
    const struct {
        const char* name;
        SkribDocument deck;
    } cases[] = {{"mixed", mixedDeck(60)}, {"short texts", samples::deck(60)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check leaves the window at 520, so the width is set back before the next deck is
        // opened.
        win->resize(900, 700);
        pumpEvents();
        checkRowsAfterNarrowing(c.deck);
    }
}

void DeckPreviewScrollTest::checkRowsAfterNarrowing(const SkribDocument& deck) {
    DeckOverviewPage* page = open(deck, false);
    ASSERT_TRUE(pumpUntil([&] { return page->builtCards() > 2; }));
    // Moves away from the top, so that the resize meets rows in the middle of the list.
    for (int i = 0; i < 6; ++i) wheelNotch(page->list());
    pumpEvents();
    win->resize(520, 700);
    // The viewport gets its new width through layout, and measuring before that would compare
    // against the old one.
    ASSERT_TRUE(pumpUntil([&] { return page->list()->viewport()->width() < 520; }));
    pumpEvents();
    const QRect view = page->list()->viewport()->rect();
    int seen = 0;
    for (const SkribCard& card : deck.cards) {
        const QWidget* frame = page->findChild<QWidget*>("overview-" + card.id);
        if (!frame || !frame->isVisible()) continue;
        const QWidget* row = frame->parentWidget();
        const QRect inView(row->mapTo(page->list()->viewport(), QPoint()), row->size());
        if (!view.intersects(inView)) continue;
        ++seen;
        // Rows leave 48 px of the view's width free: a 500 px view has rows of 452.
        EXPECT_EQ(row->width(), view.width() - 48) << frame->objectName().toStdString();
        EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << frame->objectName().toStdString();
        for (const SideContent* side : row->findChildren<SideContent*>())
            if (const QTextEdit* text = side->textView()) {
                EXPECT_GE(text->height(), int(std::ceil(text->document()->size().height())))
                    << frame->objectName().toStdString() << " " << side->label().toStdString();
            }
    }
    // Guards the loop above, which would pass without a single check if no row were in view.
    EXPECT_GT(seen, 0);
    // Takes this page away so that the next deck opens on a clean stack.
    page->requestBack();
    pumpEvents();
}

TEST_F(DeckPreviewPageTest, StartAsksToStudyAndBackClosesWithoutIt) {
    const SkribDocument deck = samples::deck(2);
    int requested = 0;
    bool closed = false;
    DeckOverviewPage* page = open(deck, false, [&] { closed = true; });
    QObject::connect(page, &DeckOverviewPage::studyRequested, [&] { ++requested; });
    // The key goes to the start button, so this also shows that Escape closes the page while that
    // button is the target, and does not start a study run.
    QTest::keyClick(page->startButton(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_EQ(requested, 0);
    EXPECT_EQ(stack->pushedCount(), 0);

    // The first page has been closed, so a new one is opened and the signal connected again; the
    // counter is still zero at this point.
    page = open(deck, false);
    QObject::connect(page, &DeckOverviewPage::studyRequested, [&] { ++requested; });
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    EXPECT_EQ(requested, 1);
}

}  // namespace
