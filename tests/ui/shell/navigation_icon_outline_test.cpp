// The destinations' pictures on the blue sidebar: their own blues and darks would run into it, so
// they are drawn with a light outline there.
#include "support/pump_events.h"
#include "support/ui_test_support.h"

#include "ui/home/home_sidebar.h"
#include "ui/shell/app_navigation_icon.h"

#include <QDir>

#include <algorithm>

namespace {

const QColor kSidebar = QColor::fromRgba(HomeSidebar::background);

QImage onSidebar(int index, bool outlined) {
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette pal = back.palette();
    pal.setColor(QPalette::Window, kSidebar);
    back.setPalette(pal);
    back.resize(AppNavigationIcon::edge + 8, AppNavigationIcon::edge + 8);
    auto* icon = new AppNavigationIcon(index, &back);
    icon->move(4, 4);
    icon->setOutlined(outlined);
    back.show();
    pumpEvents();
    return back.grab().toImage();
}

class NavigationIconOutline : public UiTest, public ::testing::WithParamInterface<int> {};

TEST_P(NavigationIconOutline, ThePictureNeverRunsIntoTheBlue) {
    const int index = GetParam();
    const QImage bare = onSidebar(index, false);
    const QImage outlined = onSidebar(index, true);
    QDir().mkpath(SKRIB_BUILD_DIR "/screenshots/navigation-icons");
    outlined.scaled(outlined.size() * 4).save(
        QStringLiteral(SKRIB_BUILD_DIR "/screenshots/navigation-icons/outlined-%1.png").arg(index));
    // A white ring around the picture: many more white pixels than the picture has of its own.
    const QRect all(0, 0, bare.width(), bare.height());
    EXPECT_GT(countNear(outlined, all, Qt::white, 60), countNear(bare, all, Qt::white, 60) + 60);
}

INSTANTIATE_TEST_SUITE_P(Destinations, NavigationIconOutline, ::testing::Range(0, 5),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(NavigationIconOutlineSidebar, TheSidebarsEntriesAreOutlined) {
    HomeSidebar sidebar({"Početna", "Učenje", "Biblioteka", "Napredak", "AI izrada", "Više"}, {});
    const QList<AppNavigationIcon*> icons = sidebar.findChildren<AppNavigationIcon*>();
    ASSERT_EQ(icons.size(), 6);
    for (AppNavigationIcon* icon : icons) EXPECT_TRUE(icon->isOutlined());
}

}  // namespace
