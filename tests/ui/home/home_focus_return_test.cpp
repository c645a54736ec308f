// A control on one destination that shows another one hides itself with its page: the focus goes
// to the navigation entry of the destination now shown, with the keyboard's mark, rather than to
// the home page itself, where it would show nothing and the next Tab would start over.

#include "ui/home/home_test_support.h"

#include "support/window_system_input.h"
#include "ui/home/home.h"
#include "ui/home/home_bars.h"
#include "ui/home/home_sidebar.h"
#include "ui/shell/focus_visibility.h"

namespace {

struct LayoutCase {
    const char* name;
    QSize window;
    bool wide;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HomeFocusReturnTest : public HomeScreenTest<>, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HomeFocusReturnTest, ShowAllByKeyLeavesTheFocusOnTheLibrarysEntry) {
    const LayoutCase& c = GetParam();
    store->save(deck("deck-a", "Ratovi")).waitForFinished();
    showHome(c.window.width(), c.window.height());
    pumpEvents();
    QPushButton* all = find<QPushButton>(home, "home-show-all");
    ASSERT_NE(all, nullptr);
    all->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(all->hasFocus());

    window_input::key(all, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_EQ(home->controller().destination(), Destination::Library);
    pumpEvents();

    QWidget* entry = c.wide ? static_cast<QWidget*>(home->findChild<HomeSidebar*>()->entries().at(2))
                            : static_cast<QWidget*>(home->findChild<HomeBottomBar*>()->items().at(2));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, entry) << "the focus is on " << (focus ? focus->objectName().toStdString() : "nothing");
    EXPECT_TRUE(FocusVisibility::shows(entry));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HomeFocusReturnTest,
                         ::testing::Values(LayoutCase{"Sidebar", QSize(1280, 720), true},
                                           LayoutCase{"BottomBar", QSize(800, 600), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
