/*
 * Tests the view shown when a study session is finished: the repetition count, the strip of
 * badges, the texts, the knowledge chart, the brain picture and the action buttons. Builders make
 * finished sessions from short run histories, and the fixture's show() puts one in a window of a
 * given size and lets its layout settle. The tests then read texts and positions by object name.
 * Two parameterized suites cover the edges where the layout changes, and a step driver moves the
 * animation time for the motion test.
 */
#include "support/step_animation_driver.h"
#include "support/ui_test_support.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/text_block.h"
#include "ui/study/brain_picture.h"
#include "ui/study/repeat_badge.h"
#include "ui/study/study_completion.h"
#include "ui/study/study_completion_actions.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

// A run of 3 cards with `unknown` cards not known on its first pass; none: not recorded.
StudyRun run(std::optional<int> unknown, int minute = 0) {
    // The minute sets the runs of one history apart in time; 0, 1 and 2 give starts one minute
    // after another.
    const UtcTime at = UtcTime::fromMillis(1'700'000'000'000LL + minute * 60'000LL);
    if (!unknown) return StudyRun(at, 3, 3, {3, 0}, true);
    // A perfect run has no second pass, so its rounds are {3, 0}; the general line below would
    // give {3, 0, 0}.
    if (*unknown == 0) return StudyRun(at, 3, 3, {3, 0}, false);
    return StudyRun(at, 3, 3 + *unknown, {3, *unknown, 0}, false);
}

StudySession finished(QList<StudyRun> history) {
    // The empty list of remaining cards is what makes this session a finished one.
    return StudySession(QStringLiteral("deck-7"), QStringLiteral("rev"), 3, {}, std::move(history));
}

QList<StudyRun> runs(int n) {
    QList<StudyRun> list;
    // Runs are listed oldest first, with missed counts cycling through 0, 1 and 2.
    for (int i = 0; i < n; ++i) list.append(run(i % 3, i));
    return list;
}

class StudyCompletionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        PlatformSettings::setCurrent(&settings);
    }
    void TearDown() override {
        win.reset();
        PlatformSettings::setCurrent(nullptr);
        UiTest::TearDown();
    }
    StudyCompletion* show(const StudySession& session, int w, int h) {
        // Replaces the window of an earlier call together with its view, so pointers taken from
        // that view are no longer valid.
        win = window(w, h);
        view = new StudyCompletion(session, win.get());
        view->setGeometry(0, 0, w, h);
        view->show();
        pumpEvents();
        return view;
    }
    QString text(const char* name) const { return find<TextBlock>(view, name)->text(); }
    QRect at(const QString& name) const {
        // Positions are given relative to the view, so widgets with different parents can be
        // compared. A name that is not found gives an empty rectangle.
        QWidget* w = find<QWidget>(view, name);
        return w ? QRect(w->mapTo(view, QPoint()), w->size()) : QRect();
    }

    StepAnimationDriver driver;
    FixedPlatformSettings settings;
    std::unique_ptr<QWidget> win;
    StudyCompletion* view = nullptr;
};

TEST_F(StudyCompletionTest, ThreeRunsShowTheCountAndTheNewestBadgeFirst) {
    // The history is given oldest first, with 2, 0 and 1 cards missed, but the strip shows it the
    // other way round: ordinal 3 at the left and ordinal 1 at the right.
    show(finished({run(2, 0), run(0, 1), run(1, 2)}), 400, 700);
    EXPECT_EQ(view->shownClass(), StudyCompletion::HeightClass::regular);
    EXPECT_EQ(text("study-repetition-count"), "3.");
    EXPECT_EQ(text("study-repetition-caption"), "ponavljanje ove kartice");
    EXPECT_EQ(text("study-strip-text"), "Pitanja koja nisi znao po ponavljanju");
    EXPECT_EQ(view->findChild<QWidget*>("study-unrecorded-note"), nullptr);
    EXPECT_NE(view->findChild<QWidget*>("study-history-deck-7-3"), nullptr);
    EXPECT_LT(at("study-repetition-ordinal-3").x(), at("study-repetition-ordinal-2").x());
    EXPECT_LT(at("study-repetition-ordinal-2").x(), at("study-repetition-ordinal-1").x());
    // findChildren lists sibling badges in the order they became children, so the first entry is
    // the newest run here.
    const auto badges = view->findChildren<RepeatBadge*>();
    ASSERT_EQ(badges.size(), 3);
    // The newest run (unknown 1) stands at the left; the oldest (unknown 2) at the right.
    EXPECT_EQ(badges[0]->countText(), "1");
    EXPECT_EQ(badges[2]->countText(), "2");
    EXPECT_EQ(badges[2]->accessibleName(), "1. ponavljanje: pitanja koja nisi znao: 2 od 3");
    // Which sentence appears is not fixed, so any one of the six is accepted.
    EXPECT_TRUE(QStringList({"Svakim ponavljanjem znanje postaje sigurnije.",
                             "Mali koraci danas otvaraju velike mogućnosti sutra.",
                             "Danas znaš više nego prije početka. Nastavi svojim tempom.",
                             "Trud koji ulažeš danas postaje znanje na koje se možeš osloniti.",
                             "Daj si trenutak za ponos. Upravo si napravio korak naprijed.",
                             "Znanje raste svaki put kada mu se vratiš."})
                    .contains(text("study-encouragement")));
    // Count, caption, strip, texts and chart stand in this order, the brain on top.
    EXPECT_LT(at("study-vector-celebration").top(), at("study-repetition-count").top());
    EXPECT_LT(at("study-repetition-count").top(), at("study-history-strip").top());
    EXPECT_LT(at("study-history-strip").top(), at("study-encouragement").top());
    EXPECT_LT(at("study-encouragement").top(), at("study-knowledge-chart").top());
    EXPECT_EQ(find<QWidget>(view, "study-vector-celebration")->accessibleName(),
              "Učenje je dovršeno. Sve kartice su označene kao naučene.");
}

// One row of the strip table: how many runs there are and how wide the view is, then the strip
// width and the text expected for them.
struct StripCase {
    const char* name;
    int runs;
    int width;
    int stripWidth;
    const char* text;
};
// Found by GoogleTest through the parameter's own namespace; a failing case is then reported by
// its name and not by its raw bytes.
void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class StudyCompletionStripTest : public StudyCompletionTest, public ::testing::WithParamInterface<StripCase> {};

// One badge takes 54 pixels and each further one 58, so six need 54 + 5 * 58 = 344. Seven would
// need 402, yet the strip stays at 344 even in a view 580 wide. At 300 wide six no longer fit, and
// the strip takes the full 300. In both of these cases the text changes to the hint about
// dragging.
INSTANTIATE_TEST_SUITE_P(
    Table, StudyCompletionStripTest,
    ::testing::Values(StripCase{"sevenRunsAt580", 7, 580, 344, "Nepoznata pitanja · povuci za povijest"},
                      StripCase{"sixRunsAt580", 6, 580, 344, "Pitanja koja nisi znao po ponavljanju"},
                      StripCase{"sixRunsAt300", 6, 300, 300, "Nepoznata pitanja · povuci za povijest"},
                      StripCase{"oneRunAt580", 1, 580, 54, "Pitanja koja nisi znao po ponavljanju"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StudyCompletionStripTest, StripWidthAndTextFollowTheBadgesThatFit) {
    const StripCase& c = GetParam();
    show(finished(runs(c.runs)), c.width, 760);
    EXPECT_EQ(at("study-history-strip").width(), c.stripWidth);
    EXPECT_EQ(text("study-strip-text"), c.text);
}

TEST_F(StudyCompletionTest, TheHistoryStripFollowsAMouseDrag) {
    show(finished(runs(7)), 580, 760);
    QScrollArea* list = view->historyList();
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QWidget* viewport = list->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(300, 30));
    // A move has no button of its own, so the first button argument is NoButton; the second says
    // that the left one is still held, which makes this a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 30), viewport->mapToGlobal(QPointF(200, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 30));
    // Dragging 100 pixels to the left scrolls 100 forward. With seven runs and room for six badges
    // the range can be shorter than that, and then the bar stops at its maximum.
    EXPECT_EQ(bar->value(), std::min(100, bar->maximum()));
}

TEST_F(StudyCompletionTest, AnUnrecordedRunShowsAQuestionMarkAndTheNote) {
    // The unrecorded run is the older one, so it is the second badge from the left and carries
    // ordinal 1.
    show(finished({run(std::nullopt, 0), run(1, 1)}), 500, 700);
    const auto badges = view->findChildren<RepeatBadge*>();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[1]->countText(), "?");
    EXPECT_EQ(badges[1]->accessibleName(), "1. ponavljanje: pitanja koja nisi znao: nije zabilježeno od 3");
    EXPECT_EQ(text("study-unrecorded-note"),
              "Znak ? znači da broj nepoznatih pitanja u tom starijem učenju nije u cijelosti zabilježen.");
    EXPECT_GT(at("study-unrecorded-note").top(), at("study-strip-text").bottom());
}

// With no runs to count, a tick stands in place of the number, and the strip is left out
// altogether instead of being shown empty.
TEST_F(StudyCompletionTest, AFinishedSessionWithoutHistory) {
    show(finished({}), 500, 700);
    EXPECT_EQ(text("study-repetition-count"), "✓");
    EXPECT_EQ(text("study-repetition-caption"), "Učenje je dovršeno");
    EXPECT_EQ(text("study-strip-text"),
              "Za ovo učenje ponavljanja nisu bila bilježena. Nova se bilježe od sljedećeg učenja.");
    EXPECT_EQ(view->findChild<QWidget*>("study-history-strip"), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>("study-unrecorded-note"), nullptr);
}

// A view height and the height class it must lead to.
struct HeightCase {
    int height;
    StudyCompletion::HeightClass expected;
};
void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.height; }

class StudyCompletionHeightTest : public StudyCompletionTest, public ::testing::WithParamInterface<HeightCase> {};

// Each pair lies on both sides of one edge: below 340 is tiny, 340 to 519 is compact, and from 520
// on it is regular.
INSTANTIATE_TEST_SUITE_P(Edges, StudyCompletionHeightTest,
                         ::testing::Values(HeightCase{339, StudyCompletion::HeightClass::tiny},
                                           HeightCase{340, StudyCompletion::HeightClass::compact},
                                           HeightCase{519, StudyCompletion::HeightClass::compact},
                                           HeightCase{520, StudyCompletion::HeightClass::regular}),
                         [](const auto& info) { return "h" + std::to_string(info.param.height); });

TEST_P(StudyCompletionHeightTest, SizesSwitchAtTheClassEdges) {
    show(finished(runs(3)), 480, GetParam().height);
    EXPECT_EQ(view->shownClass(), GetParam().expected);
    const std::map<StudyCompletion::HeightClass, int> countPixels = {
        {StudyCompletion::HeightClass::tiny, 22},
        {StudyCompletion::HeightClass::compact, 36},
        {StudyCompletion::HeightClass::regular, 56}};
    // TextBlock keeps its font; the count's size says which class laid it out.
    const TextBlock* count = find<TextBlock>(view, "study-repetition-count");
    // One line of the count is 1.05 times its pixel size, so 22, 36 and 56 give 23.1, 37.8 and
    // 58.8. These lie far enough apart that a tolerance of 2 cannot mix up two classes.
    EXPECT_NEAR(count->heightForWidth(480), countPixels.at(GetParam().expected) * 1.05, 2.0);
}

TEST_F(StudyCompletionTest, TheBrainShrinksToNothingBeforeTheContentScrolls) {
    // At this height the brain still gives way and the content fits without scrolling; at 200 the
    // brain has reached 0, and only then does the scroll bar get a range.
    show(finished(runs(3)), 480, 330);
    QScrollBar* bar = find<QScrollArea>(view, "study-result-content")->verticalScrollBar();
    EXPECT_GT(view->brainHeight(), 0.0);
    EXPECT_EQ(bar->maximum(), 0);

    view->resize(480, 200);
    pumpEvents();
    EXPECT_EQ(view->brainHeight(), 0.0);
    EXPECT_GT(bar->maximum(), 0);

    // Tall and narrow: never taller than two thirds of what the width allows.
    view->resize(300, 1400);
    pumpEvents();
    // For a width of 300 the full picture would be about 245.7 high, and two thirds of that is
    // about 163.8, however much height is free.
    EXPECT_NEAR(view->brainHeight(), 300 / 1.220853977263617 * 2 / 3, 0.01);
    EXPECT_LE(at("study-vector-celebration").width(), 300);
}

TEST_F(StudyCompletionTest, ReducedMotionStopsTheBrainWhereItStands) {
    show(finished(runs(2)), 480, 700);
    EXPECT_TRUE(view->animate());
    EXPECT_EQ(view->motion()->state(), QAbstractAnimation::Running);
    // Moves the motion away from 0 first, so that stopping in place can be told from jumping back
    // to the start.
    driver.advanceInFrames(1200, 100);
    const double before = view->motion()->progress();
    EXPECT_GT(before, 0.0);

    settings.setAccessibleNavigation(true);
    pumpEvents();
    EXPECT_FALSE(view->animate());
    EXPECT_FALSE(find<BrainPicture>(view, "study-vector-celebration")->animate());
    driver.advanceInFrames(1200, 100);
    EXPECT_NE(view->motion()->state(), QAbstractAnimation::Running);
    // The progress is held and not reset, although the driver has moved on by another 1200 ms.
    EXPECT_DOUBLE_EQ(view->motion()->progress(), before);

    settings.setAccessibleNavigation(false);
    pumpEvents();
    EXPECT_EQ(view->motion()->state(), QAbstractAnimation::Running);
    // Tells resuming from restarting: a restart would have just 600 ms behind it, less than the
    // 1200 ms run before the stop.
    driver.advanceInFrames(600, 100);
    EXPECT_GT(view->motion()->progress(), before);
}

TEST_F(StudyCompletionTest, TheEncouragementStaysWhileTheViewLives) {
    show(finished(runs(2)), 480, 700);
    const QString first = text("study-encouragement");
    // The sizes pass through the tiny and regular classes and return to the first size, so a new
    // layout must not choose a new sentence.
    for (QSize size : {QSize(300, 300), QSize(580, 900), QSize(480, 700)}) {
        view->resize(size);
        pumpEvents();
        EXPECT_EQ(text("study-encouragement"), first);
    }
}

TEST_F(StudyCompletionTest, ArrowsRunClockwiseWithAGapBeforeEachTip) {
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    // The arrows are light, so on black the red channel alone tells a painted pixel from the
    // ground.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    RepeatBadge::paintArrows(p, QRectF(0, 0, 50, 50));
    p.end();
    const double r = 0.39 * 50;
    // Samples the pixel nearest to an angle on the arrows' circle, radius 19.5 around (25, 25).
    // The angle -0.85 gives about (37.9, 10.3), so pixel (38, 10). As y grows downward, larger
    // angles run clockwise.
    const auto on = [&](double angle) {
        const QColor c = image.pixelColor(int(std::lround(25 + r * std::cos(angle))),
                                          int(std::lround(25 + r * std::sin(angle))));
        return c.red() > 128;
    };
    // The two arcs are half a turn apart. Each covers 2.25 of the 3.14 radians, so offsets 0.5 and
    // 1.8 lie on the arc and 2.7 lies near the middle of the gap.
    for (double a : {-1.35, -1.35 + std::numbers::pi}) {
        EXPECT_TRUE(on(a + 0.5)) << a;
        EXPECT_TRUE(on(a + 1.8)) << a;
        // The gap between one arc's end (a + 2.25) and the next one's tip (a + pi).
        EXPECT_FALSE(on(a + 2.7)) << a;
    }
}

TEST_F(StudyCompletionTest, ActionButtonsShareOneHeightAndShowDisabledInLightBlue) {
    win = window(320, 300);
    auto* actions = new StudyCompletionActions(win.get());
    // There is no layout here, so the test sets the height that the widget asks for at this width.
    actions->setGeometry(0, 0, 300, actions->heightForWidth(300));
    actions->show();
    pumpEvents();
    const QRect repeat = actions->repeat()->geometry();
    const QRect back = actions->returnToLibrary()->geometry();
    EXPECT_EQ(repeat.height(), back.height());
    EXPECT_EQ(repeat.width(), back.width());
    EXPECT_GE(repeat.height(), 52);
    // QRect::right() is the last column inside the button, so 1 more is taken off to get the 12
    // free pixels between the two.
    EXPECT_EQ(back.left() - repeat.right() - 1, 12);
    EXPECT_GE(actions->clearProgress()->height(), 48);
    EXPECT_EQ(actions->clearProgress()->geometry().top(), repeat.bottom() + 1 + 4);

    const QPoint inside = repeat.center() + QPoint(0, repeat.height() / 2 - 6);
    EXPECT_EQ(actions->grab().toImage().pixelColor(inside), QColor(0x08, 0x7C, 0xB8));
    actions->setActionsEnabled(false);
    pumpEvents();
    EXPECT_EQ(actions->grab().toImage().pixelColor(inside), QColor(0x9A, 0xD9, 0xEE));
}

}  // namespace
