/*
 * Builds empty panels and page bodies in test windows, lets the events settle and compares the
 * resulting geometry with exact pixel values. The layouts need those event rounds first, since
 * positions read earlier would not be final. One test also searches the pixels of a panel's icon
 * for the expected colour.
 */
#include "support/ui_test_support.h"

#include "ui/shell/assets.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/page_body.h"

#include <QVBoxLayout>

namespace {

class FramesTest : public UiTest {};

// Gives the first label whose text matches exactly, or null, so callers check before using it.
QWidget* labelWithText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

TEST_F(FramesTest, EmptyPanelStacksIconTitleMessageAndButtonWithItsGaps) {
    auto win = window(600, 800);
    auto* column = new QVBoxLayout(win.get());
    auto* withAction = new EmptyPanel(Assets::icon(QStringLiteral("book"), Qt::black), QStringLiteral("Spremno za prvi korak"),
                                      QStringLiteral("Kad započneš učenje, ovdje ćeš vidjeti kartice."),
                                      Theme::filledButton(QStringLiteral("Započni učenje")));
    auto* without = new EmptyPanel(Assets::icon(QStringLiteral("book"), Qt::black), QStringLiteral("Bez gumba"),
                                   QStringLiteral("Poruka bez radnje."));
    column->addWidget(withAction);
    column->addWidget(without);
    // The stretch takes the spare height of the 800 pixel window. Without it the panels could be
    // pulled taller, and the checks of the space below their last row would fail.
    column->addStretch(1);
    // Style-sheet sizes arrive with polishing, a layout pass later.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();

    auto* icon = find<QLabel>(withAction, QStringLiteral("empty-panel-icon"));
    QWidget* title = labelWithText(withAction, QStringLiteral("Spremno za prvi korak"));
    QWidget* message = labelWithText(withAction, QStringLiteral("Kad započneš učenje, ovdje ćeš vidjeti kartice."));
    QPushButton* action = withAction->action();
    ASSERT_TRUE(icon && title && message && action);
    EXPECT_EQ(icon->geometry(), QRect(24, 24, 32, 32));
    // The extra 1 is there because QRect::bottom() is the last row inside. The icon covers rows 24
    // to 55, so a title starting at 72 gives 72 - 55 - 1 = 16.
    EXPECT_EQ(title->geometry().top() - icon->geometry().bottom() - 1, 16);
    EXPECT_EQ(message->geometry().top() - title->geometry().bottom() - 1, 8);
    EXPECT_EQ(action->geometry().top() - message->geometry().bottom() - 1, 20);
    EXPECT_EQ(action->geometry().left(), 24);
    EXPECT_EQ(withAction->height() - action->geometry().bottom() - 1, 24);
    // The icon is drawn in the primary colour, whatever colour it came in.
    const QImage iconPixels = icon->pixmap().toImage();
    // One fully opaque pixel is enough, as pixels along the edges are blended. The icon was handed
    // over in black, so a match proves that the panel recoloured it.
    bool primary = false;
    for (int y = 0; y < iconPixels.height() && !primary; ++y)
        for (int x = 0; x < iconPixels.width() && !primary; ++x)
            primary = iconPixels.pixelColor(x, y).alpha() == 255 &&
                      iconPixels.pixelColor(x, y).rgb() == 0xFF087CB8u;
    EXPECT_TRUE(primary);

    // Without an action: no button and no gap under the message.
    QWidget* lone = labelWithText(without, QStringLiteral("Poruka bez radnje."));
    EXPECT_TRUE(without->findChildren<QPushButton*>().isEmpty());
    // The same 24 pixels as below the button in the other panel, now measured from the message.
    EXPECT_EQ(without->height() - lone->geometry().bottom() - 1, 24);
}

TEST_F(FramesTest, PageBodyIsAtMost820WideAtTheTopCentre) {
    struct Case {
        int window, x, width;
    };
    // At 1280 the spare 460 pixels are split evenly, so the content starts at 230. At 820 nothing
    // is left over, and at 700 the content takes the whole width.
    const Case cases[] = {{1280, 230, 820}, {820, 0, 820}, {700, 0, 700}};
    for (const Case& c : cases) {
        auto win = window(c.window, 500);
        auto* content = new QWidget();
        // Expanding both ways lets the content fill the body, so its height must come out as the
        // window's 500.
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* body = new PageBody(content, win.get());
        body->setGeometry(win->rect());
        body->show();
        QApplication::processEvents();
        EXPECT_EQ(content->geometry(), QRect(c.x, 0, c.width, 500)) << c.window;
    }
}

TEST_F(FramesTest, PageBodyGivesAFixedHeightChildItsOwnHeight) {
    auto win = window(1000, 500);
    auto* content = new QLabel(QStringLiteral("Kratak sadržaj"));
    // The Fixed policy applies to the height alone: the label keeps its hint and stays at the top,
    // while its width still grows to the limit of 820 in the 1000 pixel window.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* body = new PageBody(content, win.get());
    body->setGeometry(win->rect());
    body->show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry().top(), 0);
    EXPECT_EQ(content->height(), content->sizeHint().height());
    EXPECT_EQ(content->width(), 820);
}

}  // namespace
