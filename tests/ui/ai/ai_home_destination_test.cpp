/*
 * Builds a home screen over a library in a folder, saves a deck from the AI page and follows it
 * into the library. The category tree and the two drafts are stored before open() so that the
 * screen starts with them. Choosing a category and pressing save should then switch to Library at
 * that category, announce the deck and list it. Message bar texts are gathered in bars along the
 * way.
 */
#include "ui/home/home_test_support.h"

#include "support/library_folder.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"
#include "ui/shell/page_stack.h"

#include <QComboBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const MascotSelection kMascots({"assets/images/Axol 1.png", "assets/images/Axol 2.png", "assets/images/Axol 3.png",
                                "assets/images/Axol 4.png", "assets/images/Axol 5.png", "assets/images/Axol 6.png"});

// The AI page in its place on the home screen, on a real library.
class AiHomeDestinationTest : public UiTest {
protected:
    // Declared before store, whose initialiser uses it. Members are destroyed in reverse, so the
    // store goes first.
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeHost host;
    std::unique_ptr<QWidget> win;
    Home* home = nullptr;
    QStringList bars;

    // Overlays are closed before the window goes, and the window before store and host are
    // destroyed, because the home screen works on both.
    void TearDown() override {
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    void open() {
        win = window(1280, 720);
        auto* layout = new QVBoxLayout(win.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new PageStack(win.get());
        layout->addWidget(stack);
        HomeServices services;
        services.integration = &host.integration;
        home = new Home(*store, kMascots, std::nullopt, services);
        stack->setRoot(home);
        stack->show();
        // Connected before the library is waited for, so messages shown during that wait are
        // recorded too. The window is the context object, so the connection ends with it.
        QObject::connect(MessageBarHost::of(win.get()), &MessageBarHost::barShown, win.get(),
                         [this](const QString& text) { bars << text; });
        ASSERT_TRUE(pumpUntil([&] { return !home->library().isBusy(); }));
    }
    // Searches on each call and gives null until the AI destination has first been shown.
    AiCardsPage* page() const { return home->findChild<AiCardsPage*>(); }
};

TEST_F(AiHomeDestinationTest, ASavedDeckIsShownInTheLibraryAtItsCategory) {
    LibraryOrganization tree;
    tree.categories = {category("bio", "Biologija", std::nullopt), category("stanica", "Stanica", "bio")};
    store->saveOrganization(tree).waitForFinished();
    AiCardsProject project;
    project.title = "Organeli";
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Mitohondrij"}};
    for (const char* q : {"Što je mitohondrij?", "Što je jezgra?"}) {
        AiCardDraft d;
        d.question = q;
        d.answer = "Organel.";
        d.sourceLabel = "Ručni tekst";
        project.drafts.append(d);
    }
    store->saveAiCardsProject(project).waitForFinished();

    open();
    EXPECT_EQ(page(), nullptr) << "built when first shown";
    home->controller().select(Destination::Ai);
    ASSERT_TRUE(pumpUntil([&] { return page() && !page()->controller().isLoading(); }));
    EXPECT_EQ(home->tabScroll(4)->widget(), page()) << "the page scrolls with the destination";
    QComboBox* categories = find<QComboBox>(page(), "ai-review-category");
    // The two stored categories and one further entry make three, which puts Stanica at index 2.
    // Its two leading spaces mark it as a child of Biologija.
    ASSERT_EQ(categories->count(), 3) << "the home screen's category tree";
    EXPECT_EQ(categories->itemText(2), "  Stanica");
    categories->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the signal is
    // sent by hand.
    emit categories->activated(2);

    QTest::mouseClick(find<QPushButton>(page(), "ai-review-save"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return home->controller().destination() == Destination::Library; }));
    EXPECT_EQ(home->controller().currentCategoryId(), "stanica");
    // Polled separately because the message may follow the switch to Library. The 2 in it comes
    // from the two drafts stored above.
    ASSERT_TRUE(pumpUntil([&] { return bars.contains("Skup „Organeli” spremljen je u biblioteci (2 kartice)."); }))
        << bars.join(" | ").toStdString();
    ASSERT_EQ(home->library().documents().size(), 1);
    EXPECT_EQ(home->library().documents()[0].title, "Organeli");
}

}  // namespace
