/*
 * Stores a project with one draft, opens the AI destination, types an addition into the draft's
 * question and then tries to leave. The table-driven test leaves by Escape or the sidebar, answers
 * the dialog, and compares the destination, the field and the stored draft with the expected row.
 * The other test leaves with no edit, then closes the window while an edit waits behind another
 * destination. Both start with openEdited, which sets the page and field pointers that the later
 * steps use.
 */
#include "ui/home/home_test_support.h"

#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"
#include "ui/shell/confirm_dialog.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

const QString kStoredDraftQuestion = QStringLiteral("Što je mitohondrij?");
const QString kEditedDraftQuestion = QStringLiteral("Što je mitohondrij? Gdje?");

// The AI destination on the home screen, with one stored draft whose question the learner edits.
class AiHomeLeaveFixture : public HomeScreenTest<> {
protected:
    AiCardsPage* page = nullptr;
    QPlainTextEdit* field = nullptr;

    // Stays void because ASSERT_TRUE returns from the function it stands in. With edit false it
    // stops after focusing the field, so the page matches the store.
    void openEdited(bool edit = true) {
        AiCardsProject project;
        project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Mitohondrij"}};
        AiCardDraft d;
        d.question = kStoredDraftQuestion;
        d.answer = "Organel.";
        d.sourceLabel = "Ručni tekst";
        project.drafts = {d};
        // The write is waited for, so the draft is in the store before the page loads it.
        store->saveAiCardsProject(project).waitForFinished();

        showHome(1280, 720);
        home->controller().select(Destination::Ai);
        // The page must exist and have finished loading before cards()[0] is read, since the cards
        // come from the stored drafts.
        ASSERT_TRUE(pumpUntil([&] {
            page = home->findChild<AiCardsPage*>();
            return page && !page->controller().isLoading();
        }));
        field = page->review()->cards()[0]->questionField();
        field->setFocus();
        if (!edit) return;
        // Typing at the end appends, so the stored question plus " Gdje?" is exactly
        // kEditedDraftQuestion.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, " Gdje?");
    }
    // Gives null both when no overlay is open and when the topmost one has no button with exactly
    // this text, so it can be polled while a dialog is still on its way.
    static QPushButton* answer(const QString& label) {
        ModalOverlay* open = ModalOverlay::topmost();
        if (!open) return nullptr;
        for (QPushButton* b : open->findChildren<QPushButton*>())
            if (b->text() == label) return b;
        return nullptr;
    }
    // Reads the store anew on each call and blocks for the result. It needs a stored project with
    // at least one draft.
    QString storedQuestion() const { return store->aiCardsProject().result()->drafts[0].question; }
};

// How the learner leaves the AI destination.
enum class LeaveWay { Escape, Sidebar };

struct HomeLeaveCase {
    const char* name;
    LeaveWay way;
    const char* choice;         // the button pressed in the question
    Destination shownAfter;     // the destination shown afterwards
    QString shownQuestion;      // what the page shows afterwards
    QString storedQuestion;     // what the stored draft holds afterwards
};
// Without this GoogleTest would print the case as raw bytes in failure messages.
void PrintTo(const HomeLeaveCase& c, std::ostream* os) { *os << c.name; }

class AiHomeLeaveTest : public AiHomeLeaveFixture, public ::testing::WithParamInterface<HomeLeaveCase> {};

TEST_P(AiHomeLeaveTest, LeavingTheDestinationWithAnEditAsksFirst) {
    const HomeLeaveCase& c = GetParam();
    openEdited();
    if (c.way == LeaveWay::Escape) QTest::keyClick(field, Qt::Key_Escape);
    else QTest::mouseClick(find<QAbstractButton>(home, "sidebar-entry-2"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([] { return answer("Odbaci") != nullptr; })) << "the edit would go without a word";
    EXPECT_EQ(qobject_cast<ConfirmDialog*>(ModalOverlay::topmost())->title(), "Odbaciti promjene?");
    EXPECT_EQ(home->controller().destination(), Destination::Ai) << "nothing is left before the answer";

    QTest::mouseClick(answer(QString::fromUtf8(c.choice)), Qt::LeftButton);
    // The conditions are polled together because closing the dialog, switching the destination and
    // writing the draft need not finish in the same step. SidebarThenSave, for example, waits for
    // Library and for the edited question in both field and store.
    ASSERT_TRUE(pumpUntil([&] {
        return ModalOverlay::topmost() == nullptr && home->controller().destination() == c.shownAfter &&
               field->toPlainText() == c.shownQuestion && storedQuestion() == c.storedQuestion &&
               !page->controller().isLeaving();
    })) << field->toPlainText().toStdString() << " / " << storedQuestion().toStdString();
    EXPECT_EQ(home->findChild<AiCardsPage*>(), page) << "the page lives on behind the other destination";
    // Staying shows the edited text over the old stored one, so changes remain. Saving or
    // discarding makes the two equal, so none do.
    EXPECT_EQ(page->controller().hasUnsavedChanges(), c.shownQuestion != c.storedQuestion);
}

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, AiHomeLeaveTest,
    ::testing::Values(
        HomeLeaveCase{"EscapeThenStay", LeaveWay::Escape, "Odustani", Destination::Ai, kEditedDraftQuestion,
                      kStoredDraftQuestion},
        HomeLeaveCase{"EscapeThenSave", LeaveWay::Escape, "Spremi i nastavi kasnije", Destination::Home,
                      kEditedDraftQuestion, kEditedDraftQuestion},
        HomeLeaveCase{"SidebarThenStay", LeaveWay::Sidebar, "Odustani", Destination::Ai, kEditedDraftQuestion,
                      kStoredDraftQuestion},
        HomeLeaveCase{"SidebarThenSave", LeaveWay::Sidebar, "Spremi i nastavi kasnije", Destination::Library,
                      kEditedDraftQuestion, kEditedDraftQuestion},
        HomeLeaveCase{"SidebarThenDiscard", LeaveWay::Sidebar, "Odbaci", Destination::Library, kStoredDraftQuestion,
                      kStoredDraftQuestion}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiHomeLeaveFixture, NothingUnsavedLeavesWithoutAQuestionAndTheWindowsCloseStillAsks) {
    openEdited(false);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return home->controller().destination() == Destination::Home; }));
    // Gives a late dialog the chance to appear before its absence is checked.
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr) << "nothing would be lost";

    // An edit made before, with another destination shown: closing the window would lose it.
    home->controller().select(Destination::Ai);
    // The pointer from openEdited is used again, which relies on the page surviving the switch to
    // Home.
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, " Gdje?");
    home->controller().select(Destination::Home);
    // QWidget::close returns false when the close event is refused, so the window stays open while
    // the question is awaited.
    EXPECT_FALSE(win->close());
    ASSERT_TRUE(pumpUntil([] { return qobject_cast<ConfirmDialog*>(ModalOverlay::topmost()) != nullptr; }));
    EXPECT_EQ(qobject_cast<ConfirmDialog*>(ModalOverlay::topmost())->title(), "Odbaciti promjene?");
}

}  // namespace
