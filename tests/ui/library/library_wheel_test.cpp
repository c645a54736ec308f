// The wheel that scrolls the library page past its sort list leaves the order of the tiles alone, so
// the next click lands on the tile the user saw there.

#include "ui/library/library_fixture.h"

#include "support/window_system_input.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

class LibraryWheelTest : public LibraryScreenTest {};

TEST_F(LibraryWheelTest, TheWheelOverTheSortListScrollsThePageAndKeepsTheOrder) {
    LibraryOrganization tree;
    // Newest first: the order the page opens with.
    for (int i = 0; i < 8; ++i)
        tree.categories.append(category(QStringLiteral("c%1").arg(i), QStringLiteral("Područje %1").arg(i), std::nullopt, i));
    store->saveOrganization(tree).waitForFinished();
    open(1280, 640);
    auto* sort = page()->findChild<QComboBox*>("category-sort");
    ASSERT_NE(sort, nullptr);
    const QString order = sort->currentText();
    const QStringList titles = tileTitles();
    ASSERT_EQ(titles.size(), 8);
    QScrollBar* bar = home->tabScroll(indexOf(Destination::Library))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page must scroll for the check to mean anything";
    const int before = bar->value();

    const QPoint over = sort->mapTo(win.get(), sort->rect().center());
    for (int notch = 0; notch < 2; ++notch) window_input::wheel(win.get(), over, -1);
    ASSERT_TRUE(settled());

    auto* shown = page()->findChild<QComboBox*>("category-sort");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->currentText(), order);
    EXPECT_EQ(tileTitles(), titles);
    EXPECT_GT(bar->value(), before) << "the page did not scroll";
}

}  // namespace
