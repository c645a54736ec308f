#include "ui/home/home_test_support.h"

#include "ui/home/home_controller.h"
#include "ui/library/deck_browser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>

namespace {

class PopupEscapeTest : public HomeScreenTest<> {};

// Escape with the order list of the learning destination open: the list closes and the user stays;
// the next Escape goes back to the home destination.
TEST_F(PopupEscapeTest, EscapeClosesTheSortListBeforeLeavingLearning) {
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    showHome(1280, 800);
    home->controller().select(Destination::Learning);
    pumpEvents();
    auto* details = home->tabScroll(1)->widget()->findChild<QPushButton*>("deck-view-details");
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details, Qt::LeftButton);
    pumpEvents();
    auto* sort = home->tabScroll(1)->widget()->findChild<QComboBox*>("learn-deck-sort");
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return sort->isVisible(); }));

    QTest::mouseClick(sort, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return sort->view()->isVisible(); })) << "the list is open";
    // The desktop sends keys to the focused window, beneath the application's popup.
    QTest::keyClick(win->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !sort->view()->isVisible(); })) << "the list closes";
    // The offscreen platform leaves the closed list the active window; a desktop keeps the main one.
    QApplication::setActiveWindow(win.get());
    EXPECT_EQ(home->controller().destination(), Destination::Learning) << "the destination stays";
    EXPECT_EQ(sort->currentText(), "Datum nastanka");

    QTest::keyClick(win->windowHandle(), Qt::Key_Escape);
    pumpEvents();
    EXPECT_EQ(home->controller().destination(), Destination::Home);
}

}  // namespace
