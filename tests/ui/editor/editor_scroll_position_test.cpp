// The editor page keeps where the user scrolled to while a category is made on the spot: the
// buttons that are disabled while the tree is written must not hand their focus down the page.

#include "editor_test_support.h"

#include "support/screenshot.h"
#include "support/window_system_input.h"
#include "ui/editor/new_category_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

struct CreatedCategory {
    const char* name;
    int level;      // 0 a new area, 1 a new topic
    QSize window;
};

void PrintTo(const CreatedCategory& c, std::ostream* os) {
    *os << c.name << " at " << c.window.width() << "x" << c.window.height();
}

class EditorScrollPositionTest : public EditorTest, public ::testing::WithParamInterface<CreatedCategory> {};

TEST_P(EditorScrollPositionTest, CreatingACategoryLeavesThePageWhereItWas) {
    const CreatedCategory& c = GetParam();
    saveTree({samples::category("area-1", "Jezici", std::nullopt), samples::category("area-2", "Glazba", std::nullopt, 1)});
    open(samples::deck(12), std::nullopt, c.window.width(), c.window.height());

    QPushButton* create = page->details()->createButton(c.level);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // Scroll so that the button sits in the middle of the view, as a user who reached it would.
    page->scrollArea()->ensureWidgetVisible(create, 0, page->scrollArea()->viewport()->height() / 2);
    pumpEvents();
    const int before = bar->value();
    ASSERT_GT(bar->maximum(), before) << "the page must be able to scroll further down for the check to mean anything";

    QTest::mouseClick(create, Qt::LeftButton);
    auto* dialog = qobject_cast<NewCategoryDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), "Novo");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() == nullptr; }));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return page->details()->categoryBox()->currentText().trimmed() == "Novo"; }));
    pumpEvents();
    saveScreenshot(win->grab().toImage(), QStringLiteral("editor-new-category-%1").arg(c.name));

    EXPECT_EQ(bar->value(), before) << "the page jumped while the category was written";
    const QRect shown = page->scrollArea()->viewport()->rect();
    const QRect button(create->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)), create->size());
    EXPECT_TRUE(shown.contains(button)) << "the button just used is out of view";
    EXPECT_TRUE(create->isEnabled());
    EXPECT_TRUE(create->hasFocus()) << "the button that opened the dialog has the focus back";
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorScrollPositionTest,
                         ::testing::Values(CreatedCategory{"area_usual", 0, QSize(1280, 720)},
                                           CreatedCategory{"topic_usual", 1, QSize(1280, 720)},
                                           CreatedCategory{"area_smallest", 0, QSize(480, 560)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The wheel that scrolls the page lets the area list pass under the pointer: it must not file the
// deck elsewhere on the way, turn after turn, while the user types in another field.
TEST_F(EditorTest, TheWheelOverTheAreaListScrollsThePageAndLeavesTheArea) {
    saveTree({samples::category("area-1", "Stari vijek", std::nullopt),
              samples::category("area-2", "Srednji vijek", std::nullopt, 1),
              samples::category("area-3", "Novi vijek", std::nullopt, 2)});
    const SkribDocument deck = samples::deck(12);
    saveDeck(deck);
    open(deck, QStringLiteral("area-1"));
    QComboBox* areas = page->details()->categoryBox();
    ASSERT_EQ(areas->currentText().trimmed(), "Stari vijek");
    QLineEdit* title = line(EditorController::Field::title);
    type(title, QStringLiteral(" II"));
    ASSERT_TRUE(title->hasFocus());
    const int before = page->scrollArea()->verticalScrollBar()->value();

    // The pointer stays where the list was; each turn scrolls the page on.
    const QPoint over = areas->mapTo(win.get(), areas->rect().center());
    for (int notch = 0; notch < 2; ++notch) window_input::wheel(win.get(), over, -1);
    EXPECT_EQ(areas->currentText().trimmed(), "Stari vijek");
    EXPECT_GT(page->scrollArea()->verticalScrollBar()->value(), before);
    EXPECT_TRUE(title->hasFocus()) << "the wheel took the focus from the title";

    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(tree().documentCategories.value(deck.id), std::optional<QString>(QStringLiteral("area-1")));
}

}  // namespace
