// Moving through the first screens by keyboard: Enter chooses a navigation entry as Space does,
// Tab stops only where a mark shows, the mark shows after keys and never after a click.
#include "support/pump_events.h"
#include "support/ui_test_support.h"

#include "ui/home/home_bars.h"
#include "ui/home/home_sidebar.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/focus_visibility.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

const QStringList kLabels = {"Početna", "Učenje", "Biblioteka", "Napredak", "AI izrada", "Više"};

class KeyboardFocus : public UiTest {
protected:
    void TearDown() override {
        win_.reset();
        pumpEvents();
        UiTest::TearDown();
    }
    std::unique_ptr<QWidget> win_;
};

// Which entry a key on a focused navigation entry chooses, for the sidebar and the bottom bar.
struct KeyCase {
    const char* name;
    Qt::Key key;
    bool chooses;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class NavigationKeys : public KeyboardFocus, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NavigationKeys, OnTheSidebarAndTheBottomBar) {
    const KeyCase& c = GetParam();
    win_ = window(900, 600);
    auto* row = new QHBoxLayout(win_.get());
    auto* sidebar = new HomeSidebar(kLabels, {}, win_.get());
    auto* bottom = new HomeBottomBar(kLabels, win_.get());
    row->addWidget(sidebar);
    row->addWidget(bottom, 1, Qt::AlignBottom);
    pumpEvents();
    QSignalSpy sidebarChose(sidebar, &HomeSidebar::selected);
    QSignalSpy bottomChose(bottom, &HomeBottomBar::selected);

    QAbstractButton* entry = sidebar->entries().at(2);
    entry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry, c.key);
    QAbstractButton* item = bottom->items().at(4);
    item->setFocus(Qt::TabFocusReason);
    QTest::keyClick(item, c.key);
    if (c.chooses) {
        ASSERT_TRUE(pumpUntil([&] { return sidebarChose.size() == 1 && bottomChose.size() == 1; }));
        EXPECT_EQ(sidebarChose.at(0).at(0).toInt(), 2);
        EXPECT_EQ(bottomChose.at(0).at(0).toInt(), 4);
    } else {
        QTest::qWait(200);  // longer than a click's animation
        EXPECT_EQ(sidebarChose.size() + bottomChose.size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, NavigationKeys,
                         ::testing::Values(KeyCase{"Enter", Qt::Key_Return, true},
                                           KeyCase{"KeypadEnter", Qt::Key_Enter, true},
                                           KeyCase{"Space", Qt::Key_Space, true},
                                           KeyCase{"Letter", Qt::Key_A, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of the dark blue ring along the top of a filled button.
int ringPixels(QWidget* button) {
    const QImage image = button->grab().toImage();
    return countNear(image, QRect(0, 0, image.width(), 3), QColor(0x17, 0x44, 0x5b), 60);
}

TEST_F(KeyboardFocus, TheMarkShowsAfterKeysAndNotAfterAClick) {
    win_ = window(900, 600);
    QTest::mouseClick(win_.get(), Qt::LeftButton, {}, QPoint(1, 1));  // as at a start: no key pressed yet
    auto* screen = new IntroductionScreen([] { return QtFuture::makeReadyFuture(); }, true, win_.get());
    auto* column = new QVBoxLayout(win_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
    screen->show();
    pumpEvents();
    auto* next = find<QPushButton>(screen, "introduction-next");
    auto* skip = find<QPushButton>(screen, "introduction-skip");

    // Shown with the focus on "Sljedeće", but no key pressed yet: no mark.
    ASSERT_TRUE(pumpUntil([&] { return next->hasFocus(); }));
    EXPECT_FALSE(FocusVisibility::shows(next));
    const int unmarked = ringPixels(next);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_TRUE(FocusVisibility::shows(next));
    EXPECT_GT(ringPixels(next), unmarked + next->width()) << "no visible ring on the filled button";

    // A click on another control moves the focus there without a mark, and the mark of the one
    // that had it goes with the focus.
    QTest::mouseClick(skip, Qt::LeftButton);
    if (skip->hasFocus()) {
        EXPECT_FALSE(FocusVisibility::shows(skip));
    }
    EXPECT_FALSE(FocusVisibility::shows(next));
    ASSERT_TRUE(pumpUntil([&] { return next->isEnabled(); }));  // "Preskoči uvod" finished it

    // A click on the focused control itself takes its mark away.
    skip->setFocus(Qt::TabFocusReason);
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(FocusVisibility::shows(next));
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_FALSE(FocusVisibility::shows(next));
    QTest::mouseRelease(next, Qt::LeftButton);
}

TEST_F(KeyboardFocus, ANavigationEntryClickedWithTheMouseShowsNoMark) {
    win_ = window(900, 600);
    auto* row = new QHBoxLayout(win_.get());
    auto* sidebar = new HomeSidebar(kLabels, {}, win_.get());
    row->addWidget(sidebar);
    row->addStretch(1);
    pumpEvents();
    QAbstractButton* entry = sidebar->entries().at(1);
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_FALSE(FocusVisibility::shows(entry));
    // Tab away and back: now it shows.
    sidebar->entries().at(2)->setFocus(Qt::TabFocusReason);
    entry->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(FocusVisibility::shows(entry));
}

TEST_F(KeyboardFocus, TabStopsOnlyWhereAMarkCanShow) {
    win_ = window(900, 600);
    auto* column = new QVBoxLayout(win_.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new IntroductionScreen([] { return QtFuture::makeReadyFuture(); }, true, win_.get());
    column->addWidget(screen);
    auto* sidebar = new HomeSidebar(kLabels, {}, win_.get());
    column->addWidget(sidebar);
    win_->resize(900, 1200);
    pumpEvents();
    for (QScrollArea* area : win_->findChildren<QScrollArea*>())
        EXPECT_EQ(area->focusPolicy(), Qt::NoFocus) << area->objectName().toStdString();

    QStringList stops;
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(focus)) << "invisible stop: " << focus->metaObject()->className()
                                                           << " " << focus->objectName().toStdString();
        EXPECT_TRUE(FocusVisibility::shows(focus)) << focus->objectName().toStdString();
        stops << focus->objectName();
    }
    EXPECT_TRUE(stops.contains("introduction-next"));
    EXPECT_TRUE(stops.contains("sidebar-entry-5"));
}

// Escape on the introduction: it leaves the one opened again from "Više", as the back action does;
// at the first start it does nothing (the back action there finishes the introduction instead).
TEST_F(KeyboardFocus, EscapeLeavesTheIntroductionOpenedAgain) {
    for (const bool allowBack : {true, false}) {
        SCOPED_TRACE(allowBack ? "opened again" : "first start");
        win_ = window(900, 600);
        int completed = 0;
        auto* screen = new IntroductionScreen(
            [&] {
                ++completed;
                return QtFuture::makeReadyFuture();
            },
            allowBack, win_.get());
        auto* column = new QVBoxLayout(win_.get());
        column->addWidget(screen);
        screen->show();
        pumpEvents();
        QSignalSpy closed(screen, &IntroductionScreen::closeRequested);
        ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pumpEvents();
        EXPECT_EQ(closed.size(), allowBack ? 1 : 0);
        EXPECT_EQ(completed, 0);
        win_.reset();
        pumpEvents();
    }
}

}  // namespace
