#include "ui/home/home_test_support.h"

#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The AI destination on the home screen, with one stored draft.
using AiHomeBackTest = HomeScreenTest<>;

TEST_F(AiHomeBackTest, TheBackActionKeepsTheEditsWhileTheWindowsCloseAsksForThem) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Mitohondrij"}};
    AiCardDraft d;
    d.question = "Što je mitohondrij?";
    d.answer = "Organel.";
    d.sourceLabel = "Ručni tekst";
    project.drafts = {d};
    store->saveAiCardsProject(project).waitForFinished();

    showHome(1280, 720);
    home->controller().select(Destination::Ai);
    AiCardsPage* page = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        page = home->findChild<AiCardsPage*>();
        return page && !page->controller().isLoading();
    }));
    QPlainTextEdit* field = page->review()->cards()[0]->questionField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, " Gdje?");

    // The destination changes; the page and what was typed into it stay.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return home->controller().destination() == Destination::Home; }));
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr) << "nothing is lost, so nothing is asked";
    EXPECT_EQ(home->findChild<AiCardsPage*>(), page);
    EXPECT_EQ(field->toPlainText(), "Što je mitohondrij? Gdje?");

    // Closing the window would lose it, even with another destination shown.
    EXPECT_FALSE(win->close());
    ASSERT_TRUE(pumpUntil([] { return qobject_cast<ConfirmDialog*>(ModalOverlay::topmost()) != nullptr; }));
    EXPECT_EQ(qobject_cast<ConfirmDialog*>(ModalOverlay::topmost())->title(), "Odbaciti promjene?");
}

}  // namespace
