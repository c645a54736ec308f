#include "ui/home/home_test_support.h"

#include "support/library_folder.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"
#include "ui/shell/page_stack.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const MascotSelection kBackTestMascots({"assets/images/Axol 1.png", "assets/images/Axol 2.png",
                                        "assets/images/Axol 3.png", "assets/images/Axol 4.png",
                                        "assets/images/Axol 5.png", "assets/images/Axol 6.png"});

// The AI destination on the home screen, with one stored draft.
class AiHomeBackTest : public UiTest {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeHost host;
    std::unique_ptr<QWidget> win;
    Home* home = nullptr;

    void TearDown() override {
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }
};

TEST_F(AiHomeBackTest, TheBackActionKeepsTheEditsWhileTheWindowsCloseAsksForThem) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Mitohondrij"}};
    AiCardDraft d;
    d.question = "Što je mitohondrij?";
    d.answer = "Organel.";
    d.sourceLabel = "Ručni tekst";
    project.drafts = {d};
    store->saveAiCardsProject(project).waitForFinished();

    win = window(1280, 720);
    auto* layout = new QVBoxLayout(win.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new PageStack(win.get());
    layout->addWidget(stack);
    HomeServices services;
    services.integration = &host.integration;
    home = new Home(*store, kBackTestMascots, std::nullopt, services);
    stack->setRoot(home);
    stack->show();
    ASSERT_TRUE(pumpUntil([&] { return !home->controller().isBusy(); }));
    home->controller().select(4);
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
    ASSERT_TRUE(pumpUntil([&] { return home->controller().destination() == 0; }));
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
