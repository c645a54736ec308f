/*
 * Checks the deck browser as a live widget: how many cards it builds, where they stand, and what
 * survives a resize, a rebuild, a change of mode or a new order. The fixture holds the state, the
 * size cache and a log of card actions, and its show() replaces the browser under test while those
 * stay, so a test prepares the state first and then looks at the result. Expected pixel values
 * follow from a 12 px gap, 8 px taken off the width, and rows of 264, 174 or 154 px by mode. Work
 * the browser leaves to the event loop appears only after events are pumped, so it matters on
 * which side of pumpEvents() a value is read.
 */
#include "support/ui_test_support.h"

#include "support/document_samples.h"
#include "support/pump_events.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_browser_state.h"
#include "ui/library/deck_labels.h"
#include "ui/library/deck_size_cache.h"
#include "ui/library/deck_viewport.h"
#include "ui/shell/pixel_snap.h"
#include "ui/shell/elided_text.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <ostream>

namespace {

// A deck with a fixed id, title, creation day and number of cards.
SkribDocument fixtureDeck(int i, const QString& title, int cards) {
    SkribDocument d = samples::deck(cards);
    // Padded to two digits, so index 3 gives "deck-03"; the tests look decks and cards up by these
    // exact names.
    d.id = QStringLiteral("deck-%1").arg(i, 2, 10, QLatin1Char('0'));
    d.title = title;
    // Index 0 is 14 November 2023, 22:13 UTC, and each index adds one day. A higher index is
    // therefore a newer deck, and the default order shows the decks in reverse of their index.
    d.createdAt = UtcTime::fromMillis(1'700'000'000'000 + qint64(i) * 86'400'000);
    return d;
}

// The sizes the store would list for these decks, had it written them.
QHash<QString, qint64> encodedSizes(const QList<SkribDocument>& decks) {
    QHash<QString, qint64> sizes;
    // The archive is encoded only to measure it, so the sizes grow with the real content and the
    // size order can be told from the card counts.
    for (const SkribDocument& d : decks) sizes.insert(d.id, encodeSkribArchive(d).size());
    return sizes;
}

class DeckBrowserTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win = window(1000, 900);
    DeckBrowserState state;
    DeckSizeCache sizes;
    // Filled by the callbacks of recording() in the order they fire, as "action id".
    QStringList calls;

    DeckLibrary library(int count) {
        DeckLibrary lib;
        const QStringList titles = {QString::fromUtf8("Ćirilica"), "anatomija", "Zoologija", "biljke", "Kemija",
                                    "Fizika", "Geografija", "Povijest", "Matematika", "Latinski"};
        // Card counts are spread so that size order differs from index order: indexes 0 to 3 get
        // 1, 8, 3 and 10 cards. Titles start over after ten decks while ids stay distinct, so the
        // sixty-deck tests must tell cards apart by index or id.
        for (int i = 0; i < count; ++i) lib.documents << fixtureDeck(i, titles[i % titles.size()], 1 + (i * 7) % 12);
        return lib;
    }

    DeckCardActions recording() {
        DeckCardActions a;
        a.preview = [this](const SkribDocument& d) { calls << "preview " + d.id; };
        a.study = [this](const SkribDocument& d) { calls << "study " + d.id; };
        a.edit = [this](const SkribDocument& d) { calls << "edit " + d.id; };
        a.copy = [this](const SkribDocument& d) { calls << "copy " + d.id; };
        return a;
    }

    // Builds a browser on the fixture's shared state and size cache and lays it out. Without a
    // given position it uses the home scroll position held in the state, which is what lets an
    // offset outlive the browser.
    DeckBrowser* show(DeckLibrary lib, int width, const QString& name = "home", double textScale = 1.0,
                      DeckScrollPosition* position = nullptr) {
        // The earlier browser goes first, so two of them do not share the home position. The
        // QPointer is null on the first call, where delete does nothing, and it also clears itself
        // if the window deletes the browser.
        delete browser;
        browser = new DeckBrowser(name, std::move(lib), state, position ? *position : state.homeScroll(), sizes,
                                  recording(), textScale, win.get());
        browser->setFixedWidth(width);
        browser->move(0, 0);
        browser->show();
        // The width is fixed before this, because the height the browser asks for depends on how
        // many columns fit. Pumping afterwards lets the deferred rows be made, so callers see a
        // settled browser.
        browser->adjustSize();
        pumpEvents();
        return browser;
    }

    DeckViewport* viewport() const { return browser->viewport(); }
    QStringList builtTitles() const {
        QStringList titles;
        // Lists the cards that exist now, not the whole library; compare it with a full list only
        // where all decks fit in the built rows.
        for (int i : viewport()->builtCards())
            titles << viewport()->card(i)->findChild<ElidedText*>("deck-title")->text();
        return titles;
    }
    QPointer<DeckBrowser> browser;
};

TEST_F(DeckBrowserTest, ThreeStandardDecksAt900AreOneRowWithoutAFixedThumb) {
    show(library(3), 900);
    EXPECT_EQ(viewport()->objectName(), "home-deck-scroll");
    EXPECT_EQ(viewport()->size(), QSize(900, 264));
    EXPECT_FALSE(viewport()->scrollbarAlwaysShown());
    EXPECT_FALSE(viewport()->scrollBar()->isVisible());
    // (900 - 8 - 2 * 12) / 3 is 289.33, drawn 289 wide. The third card starts at 2 * 301.33 =
    // 602.67, which rounds to 603; adding up rounded widths would give 602.
    EXPECT_EQ(viewport()->card(0)->width(), 289);
    EXPECT_EQ(viewport()->card(2)->x(), 603);
}

TEST_F(DeckBrowserTest, SevenDecksScrollInsideATwoRowViewport) {
    show(library(7), 900);
    EXPECT_EQ(viewport()->height(), 540);
    EXPECT_TRUE(viewport()->scrollBar()->isVisible());
    // Seven decks in three columns make three rows, 3 * 264 + 2 * 12 = 816 px of content. Less the
    // 540 px viewport, that leaves 276 px to scroll, exactly one row and its gap.
    EXPECT_EQ(viewport()->maximumOffset(), 3 * 264 + 24 - 540);
    viewport()->setOffset(viewport()->maximumOffset());
    pumpEvents();
    QWidget* seventh = viewport()->card(6);
    ASSERT_NE(seventh, nullptr);
    EXPECT_TRUE(seventh->isVisible());
    // Card positions are relative to the viewport, so the offset is subtracted: the third row, at
    // 552 in the content, stands at 276 once scrolled to the end.
    EXPECT_EQ(seventh->y(), 2 * 276 - viewport()->maximumOffset());
}

TEST_F(DeckBrowserTest, OnlyRowsInViewAndOneEitherSideAreBuilt) {
    show(library(60), 900);  // twenty rows of three
    EXPECT_EQ(viewport()->builtCards().size(), 9) << "two rows in view and one below";
    // Puts row 10 at the top, with rows 10 and 11 filling the view. One more row on either side
    // makes rows 9 to 12, which are cards 27 to 38.
    viewport()->setOffset(10 * 276);
    pumpEvents();
    const QList<int> built = viewport()->builtCards();
    EXPECT_EQ(built.first(), 27);
    EXPECT_EQ(built.last(), 38);
}

// The margin rows are not in the first frame: they are made only once the browser has been painted,
// so they do not hold that frame back.
TEST_F(DeckBrowserTest, TheMarginRowsComeOnlyAfterTheFirstFrame) {
    // A window of its own that paints nothing until its updates are turned on.
    QWidget hidden;
    hidden.resize(1000, 900);
    // Must come before show(), otherwise the first paint could happen and release the margin rows
    // before they are counted.
    hidden.setUpdatesEnabled(false);
    auto* unpainted = new DeckBrowser("home", library(60), state, state.homeScroll(), sizes, recording(), 1.0, &hidden);
    unpainted->setFixedWidth(900);
    hidden.show();
    unpainted->adjustSize();
    pumpEvents();
    EXPECT_EQ(unpainted->viewport()->builtCards().size(), 6) << "only the two rows in view before the first frame";
    hidden.setUpdatesEnabled(true);
    // Paints at once; the margin row still comes from a later turn of the event loop, hence the
    // wait below rather than a direct check.
    hidden.repaint();
    ASSERT_TRUE(pumpUntil([&] { return unpainted->viewport()->builtCards().size() == 9; }))
        << "the row below, once painted: " << unpainted->viewport()->builtCards().size();
}

TEST_F(DeckBrowserTest, ANewWidthMakesTheCardsInViewAtOnceAndTheRowsEitherSideAfterwards) {
    show(library(60), 900);  // twenty rows of three
    viewport()->setOffset(10 * 276);
    pumpEvents();
    // Narrower than three columns: two to a row, the cards now in view made in the step.
    browser->setFixedWidth(600);
    // Read without pumping events, so these cards can only have been made inside the resize
    // itself.
    const QList<int> inStep = viewport()->builtCards();
    ASSERT_FALSE(inStep.isEmpty());
    for (int i : inStep) {
        const QWidget* card = viewport()->card(i);
        EXPECT_EQ(card->width(), viewport()->card(inStep.first())->width());
        EXPECT_TRUE(QRect(QPoint(), viewport()->size()).intersects(card->geometry()))
            << "card " << i << " is out of view";
    }
    pumpEvents();
    const QList<int> settled = viewport()->builtCards();
    // Two columns at 600, so a margin row is two cards. This needs rows to exist both above and
    // below the view, which is why the test first scrolls to the middle of the sixty decks.
    EXPECT_EQ(settled.first(), inStep.first() - 2) << "the row above";
    EXPECT_EQ(settled.last(), inStep.last() + 2) << "the row below";
    EXPECT_EQ(settled.size(), inStep.size() + 4);
}

// A resize across a change of columns, in each mode that has columns.
struct ResizeCase {
    const char* name;
    DeckViewMode mode;
    int from;
    int to;
};

// Lets GoogleTest print the case by its name in a failure message.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class DeckBrowserResizes : public DeckBrowserTest, public ::testing::WithParamInterface<ResizeCase> {};

// Goes to the new width and back again, and after each step compares each built card with the
// grid's own arithmetic. With ten decks in the newest-first order, position i holds deck 9 - i.
TEST_P(DeckBrowserResizes, KeepTheCardsAndPutEveryDeckInItsPlaceOnTheNewGrid) {
    const ResizeCase& c = GetParam();
    state.changeView(c.mode);
    show(library(10), c.from);
    for (int width : {c.to, c.from}) {
        SCOPED_TRACE(width);
        // QPointer rather than a plain pointer: a card destroyed in the resize reads as null here,
        // so a new card that happens to reuse its address does not pass for the old one.
        QHash<int, QPointer<QWidget>> before;
        for (int i : viewport()->builtCards()) before.insert(i, viewport()->card(i));
        ASSERT_FALSE(before.isEmpty());
        browser->setFixedWidth(width);
        pumpEvents();
        const QList<int> built = viewport()->builtCards();
        ASSERT_FALSE(built.isEmpty());
        EXPECT_EQ(built.first(), 0);
        // Walks every index between the first and last built card, so a hole in the middle is
        // caught as a null card.
        for (int i = built.first(); i <= built.last(); ++i) {
            QWidget* card = viewport()->card(i);
            ASSERT_NE(card, nullptr) << "deck " << i << " missing";
            // The default order, newest first.
            EXPECT_EQ(card->objectName(), QStringLiteral("deck-card-deck-%1").arg(9 - i, 2, 10, QLatin1Char('0')));
            // The grid works in fractions of a pixel; snapping gives the whole-pixel rectangle the
            // widget must have. The offset is zero here, so content and viewport coordinates
            // agree.
            const QRect place = snapToPixels(deck_grid::cardRect(i, c.mode, viewport()->width(), false));
            EXPECT_EQ(card->geometry(), place) << "deck " << i;
            EXPECT_TRUE(card->isVisible()) << "deck " << i;
            // Moved, not made again: what the user had in a card (its focus, a pressed button) stays.
            if (before.contains(i)) EXPECT_EQ(card, before.value(i)) << "deck " << i << " made again";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeckBrowserResizes,
                         ::testing::Values(ResizeCase{"standard_three_to_two", DeckViewMode::standard, 1000, 700},
                                           ResizeCase{"compact_four_to_three", DeckViewMode::compact, 1000, 600}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST_F(DeckBrowserTest, ADetailsCardResizedAcrossItsNarrowWidthTakesItsOtherLook) {
    DeckLibrary lib = library(2);
    state.changeView(DeckViewMode::details);
    show(lib, 900);
    // Looks the card and its button up afresh on each call and maps the button to the card, so the
    // result does not depend on which inner widget holds the button or on whether the card was
    // rebuilt.
    const auto studyTop = [&] {
        QWidget* card = viewport()->card(0);
        return card->findChild<QPushButton*>("deck-study")->mapTo(card, QPoint()).y();
    };
    EXPECT_LT(studyTop(), 60) << "wide: the buttons stand in the row";
    browser->setFixedWidth(500);
    pumpEvents();
    EXPECT_GT(studyTop(), 70) << "narrow: the buttons take a row of their own";
    browser->setFixedWidth(900);
    pumpEvents();
    EXPECT_LT(studyTop(), 60) << "wide again";
}

// The second show() deletes the first browser, so the offset can only come back through the scroll
// position kept in the state.
TEST_F(DeckBrowserTest, TheScrollOffsetSurvivesARebuild) {
    show(library(20), 900);
    viewport()->setOffset(500);
    show(library(20), 900);
    EXPECT_EQ(viewport()->offset(), 500);
    EXPECT_EQ(state.homeScroll().offset(), 500);
}

struct ModeCase {
    const char* name;
    DeckViewMode mode;
    int width;
    int columns;
    int height;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class DeckBrowserModes : public DeckBrowserTest, public ::testing::WithParamInterface<ModeCase> {};

// Clicks the mode's button instead of setting the state, so the path from button to state to
// layout is covered. Ten decks fill more than two rows in each case, so the viewport has its
// two-row height throughout.
TEST_P(DeckBrowserModes, ChosenByItsSegmentWithThatLayout) {
    const ModeCase& c = GetParam();
    show(library(10), c.width);
    QTest::mouseClick(browser->modeButton(c.mode), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(state.mode(), c.mode);
    EXPECT_TRUE(browser->modeButton(c.mode)->isChecked());
    EXPECT_EQ(browser->sortBox()->isVisible(), c.mode == DeckViewMode::details);
    EXPECT_EQ(viewport()->height(), c.height);
    // Cards in the first row share a top; the next column starts one card and a gap further.
    QWidget* first = viewport()->card(0);
    ASSERT_NE(first, nullptr);
    if (c.columns > 1) EXPECT_EQ(viewport()->card(1)->y(), first->y());
    else EXPECT_EQ(viewport()->card(1)->x(), first->x());
    // Takes the single gap off the two-row viewport and halves the rest: 540 gives 264, 360 gives
    // 174 and 320 gives 154.
    EXPECT_EQ(first->height(), (c.height - 12) / 2);
    EXPECT_EQ(first->width(), std::lround((c.width - 8 - (c.columns - 1) * 12) / double(c.columns)));
}

// 499 and 500 are the two sides of the width at which compact goes from two columns to three.
INSTANTIATE_TEST_SUITE_P(Cases, DeckBrowserModes,
                         ::testing::Values(ModeCase{"standard_900", DeckViewMode::standard, 900, 3, 540},
                                           ModeCase{"standard_600", DeckViewMode::standard, 600, 2, 540},
                                           ModeCase{"compact_499", DeckViewMode::compact, 499, 2, 360},
                                           ModeCase{"compact_500", DeckViewMode::compact, 500, 3, 360},
                                           ModeCase{"compact_900", DeckViewMode::compact, 900, 4, 360},
                                           ModeCase{"details_900", DeckViewMode::details, 900, 1, 320},
                                           ModeCase{"details_400", DeckViewMode::details, 400, 1, 320}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

struct SortCase {
    const char* name;
    int entry;  // in the drop-down
    DeckSort sort;
    const char* first;
    const char* second;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class DeckBrowserSorts : public DeckBrowserTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(DeckBrowserSorts, ChosenInTheDropDownInDetailsMode) {
    const SortCase& c = GetParam();
    DeckLibrary lib = library(4);  // Ćirilica 1 card, anatomija 8, Zoologija 3, biljke 10
    // The size order reads from the cache, so it has to know the sizes before the browser sorts by
    // them.
    sizes.refresh(encodedSizes(lib.documents));
    state.changeView(DeckViewMode::details);
    show(lib, 900);
    QComboBox* box = browser->sortBox();
    EXPECT_EQ(box->objectName(), "home-deck-sort");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "Datum nastanka");
    EXPECT_EQ(box->itemText(1), "Naziv");
    EXPECT_EQ(box->itemText(2), QString::fromUtf8("Veličina"));
    viewport()->setOffset(40);
    box->setCurrentIndex(c.entry);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
    // is sent by hand after the index is set.
    emit box->activated(c.entry);
    pumpEvents();
    EXPECT_EQ(state.sort(), c.sort);
    // An offset of 40 leaves the 154 px first row partly in view, so the first two built titles
    // are still the first two of the order.
    EXPECT_EQ(builtTitles().mid(0, 2), QStringList({QString::fromUtf8(c.first), QString::fromUtf8(c.second)}));
    EXPECT_EQ(viewport()->offset(), 40) << "a new order does not move the viewport";
}

// By date, index 3 (biljke) is newest and index 2 (Zoologija) next. By size, biljke with ten cards
// comes before anatomija with eight.
INSTANTIATE_TEST_SUITE_P(Cases, DeckBrowserSorts,
                         ::testing::Values(SortCase{"created_newest_first", 0, DeckSort::created, "biljke", "Zoologija"},
                                           SortCase{"name_code_units", 1, DeckSort::name, "anatomija", "biljke"},
                                           SortCase{"size_largest_first", 2, DeckSort::size, "biljke", "anatomija"}),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(DeckBrowserTest, NameOrderPutsZBeforeCAcute) {
    state.changeSort(DeckSort::name);
    show(library(3), 900);
    // Names are compared in lower case, which puts "anatomija" before "Zoologija", and then by
    // code unit, where z is U+007A and ć is U+0107.
    EXPECT_EQ(builtTitles(), QStringList({"anatomija", "Zoologija", QString::fromUtf8("Ćirilica")}));
}

TEST_F(DeckBrowserTest, SwitchingModesKeepsTheOrderAndPutsBothViewportsAtTheTop) {
    state.changeView(DeckViewMode::details);
    state.changeSort(DeckSort::name);
    show(library(10), 900);
    DeckScrollPosition& learn = state.learnScroll();
    // A second browser on the same state but with its own scroll position. Changing the mode in
    // one must reach the other through the state and reset both positions, while the order chosen
    // earlier stays.
    auto* other = new DeckBrowser("learn", library(10), state, learn, sizes, recording(), 1.0, win.get());
    other->setFixedWidth(900);
    other->move(0, 400);
    other->show();
    pumpEvents();
    viewport()->setOffset(300);
    other->viewport()->setOffset(200);
    QTest::mouseClick(browser->modeButton(DeckViewMode::compact), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(state.sort(), DeckSort::name);
    EXPECT_FALSE(browser->sortBox()->isVisible());
    EXPECT_EQ(viewport()->offset(), 0);
    EXPECT_EQ(other->viewport()->offset(), 0);
    EXPECT_EQ(other->viewport()->objectName(), "learn-deck-scroll");
    EXPECT_EQ(builtTitles().first(), "anatomija");
}

TEST_F(DeckBrowserTest, SegmentLabelsFrom620AndTooltipsAlways) {
    // 620 is the first width with text on the mode buttons and 619 the last without; the tooltip
    // is there on both sides.
    show(library(2), 620);
    EXPECT_EQ(browser->modeButton(DeckViewMode::standard)->text(), "Standardno");
    EXPECT_EQ(browser->modeButton(DeckViewMode::details)->toolTip(), "Detaljni prikaz");
    show(library(2), 619);
    EXPECT_EQ(browser->modeButton(DeckViewMode::standard)->text(), "");
    EXPECT_EQ(browser->modeButton(DeckViewMode::compact)->toolTip(), "Kompaktni prikaz");
}

TEST_F(DeckBrowserTest, LargeTextStandardRowIs860AndDetailsShowTwoCards) {
    // A scale of 1.5 counts as large text. One standard row is then 860 px, while details rows of
    // 245 px still show two at a time: 2 * 245 + 12 = 502.
    show(library(1), 900, "home", 1.5);
    EXPECT_EQ(viewport()->height(), 860);
    state.changeView(DeckViewMode::details);
    show(library(5), 1100, "home", 1.5);
    EXPECT_EQ(viewport()->height(), 2 * 245 + 12);
}

TEST_F(DeckBrowserTest, StandardCardShowsProgressAndStudyLabelBySession) {
    DeckLibrary lib = library(3);
    const SkribDocument& begun = lib.documents[0];
    const SkribDocument& finished = lib.documents[1];
    StudySession running = StudySession::start(begun, "r1");
    lib.sessions.insert(begun.id, running);
    // The 8 matches the eight cards fixtureDeck gives index 1, so the card shows 8 / 8 and a bar
    // value of 1000. Sessions are stored under the deck id and must be inserted before show()
    // copies the library.
    StudySession done(finished.id, "r2", 8, {}, {});
    lib.sessions.insert(finished.id, done);
    state.changeSort(DeckSort::name);  // anatomija (finished), Zoologija (never), Ćirilica (begun)
    show(lib, 900);
    QWidget* doneCard = viewport()->card(0);
    EXPECT_EQ(doneCard->findChild<QPushButton*>("deck-study")->text(), QString::fromUtf8("Uči"));
    EXPECT_EQ(doneCard->findChild<QProgressBar*>("deck-progress")->value(), 1000);
    EXPECT_EQ(doneCard->findChild<QLabel*>("deck-learned")->text(), QString::fromUtf8("8 / 8 naučeno"));
    QWidget* never = viewport()->card(1);
    EXPECT_EQ(never->findChild<QProgressBar*>("deck-progress"), nullptr);
    EXPECT_EQ(never->findChild<QLabel*>("deck-learned"), nullptr);
    QWidget* begunCard = viewport()->card(2);
    EXPECT_EQ(begunCard->findChild<QPushButton*>("deck-study")->text(), "Nastavi");
    EXPECT_EQ(begunCard->findChild<QLabel*>("deck-count")->text(), "1 kartica");

    QTest::mouseClick(begunCard->findChild<QPushButton*>("deck-study"), Qt::LeftButton);
    QTest::mouseClick(begunCard->findChild<QPushButton*>("deck-preview"), Qt::LeftButton);
    QTest::mouseClick(begunCard->findChild<QPushButton*>("deck-edit"), Qt::LeftButton);
    QTest::mouseClick(begunCard->findChild<QPushButton*>("deck-copy"), Qt::LeftButton);
    // The log keeps the click order and the deck id, so this shows that each button reaches its
    // own action with the right deck.
    EXPECT_EQ(calls, QStringList({"study deck-00", "preview deck-00", "edit deck-00", "copy deck-00"}));
    EXPECT_EQ(begunCard->findChild<QPushButton*>("deck-copy")->toolTip(), "Izradi kopiju skupa");
}

TEST_F(DeckBrowserTest, DetailsCardShowsSizeDateAndPathAndWrapsItsButtonsWhenNarrow) {
    DeckLibrary lib = library(1);
    sizes.refresh(encodedSizes(lib.documents));
    state.changeView(DeckViewMode::details);
    show(lib, 900);
    QWidget* card = viewport()->card(0);
    const QString facts = card->findChild<ElidedText*>("deck-facts")->text();
    const qint64 bytes = encodeSkribArchive(lib.documents[0]).size();
    // The date is the local day of deck 0, whose creation time is 22:13 UTC on 14 November.
    EXPECT_EQ(facts, QStringLiteral("1 kartica • ") + deck_labels::size(bytes) + QStringLiteral(" • 14.11.2023."));
    EXPECT_EQ(card->findChild<ElidedText*>("deck-category")->text(), "Nerazvrstano");
    QWidget* study = card->findChild<QPushButton*>("deck-study");
    EXPECT_LT(study->mapTo(card, QPoint()).y(), 60) << "wide: the buttons stand in the row";
    show(lib, 500);
    // show() has deleted the earlier browser, so the card and its button must be fetched again
    // before use.
    card = viewport()->card(0);
    study = card->findChild<QPushButton*>("deck-study");
    EXPECT_GT(study->mapTo(card, QPoint()).y(), 70) << "narrow: the buttons take a row of their own";
}

TEST_F(DeckBrowserTest, EmptyLibraryPanelAsksForANewDeck) {
    int created = 0;
    QWidget* panel = emptyDecksPanel([&] { ++created; }, win.get());
    panel->show();
    auto* button = find<QPushButton>(panel, "empty-decks-create");
    EXPECT_EQ(button->text(), "Stvori novi skup kartica");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(created, 1);
}

}  // namespace
