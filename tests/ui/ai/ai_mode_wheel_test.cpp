// The wheel that scrolls the AI page past the way of making questions leaves the way, and the draft
// stored with it, as the user chose them.

#include "ui/ai/ai_cards_page.h"

#include "fake_page_reader.h"
#include "support/fake_file_picker.h"
#include "support/library_folder.h"
#include "support/ui_test_support.h"
#include "support/window_system_input.h"
#include "ui/ai/ai_cards_controller.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class AiModeWheelTest : public UiTest {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    // Must stay above host, whose initialiser takes the host side of this link.
    MessengerLink link;
    FakePageReader host{link.hostSide()};
    std::unique_ptr<QWidget> win;
    QScrollArea* scroll = nullptr;
    AiCardsPage* page = nullptr;

    void open() {
        win = window(1280, 720);
        scroll = new QScrollArea(win.get());
        // The viewport is held to the window's size, so a page taller than that has something to
        // scroll.
        scroll->setGeometry(win->rect());
        AiCardsPage::Services services;
        services.messenger = link.appSide();
        services.picker = std::make_shared<FakeFilePicker>();
        // The callback returns a finished future, so nothing that waits on it is held up.
        page = new AiCardsPage(*store, {}, scroll, [](const SkribDocument&) { return QtFuture::makeReadyFuture(); },
                               services);
        scroll->show();
        ASSERT_TRUE(pumpUntil([&] { return !page->controller().isLoading(); }));
        // Runs events still pending after the load, before the test reads the scroll range.
        pumpEvents();
    }
};

TEST_F(AiModeWheelTest, TheWheelOverTheModeListScrollsThePageAndKeepsTheMode) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Tekst"}};
    // Stored before open(), so the page loads this mode and the list shows it as "ChatGPT - ručni
    // prijenos".
    project.generationMode = QStringLiteral("manual");
    store->saveAiCardsProject(project).waitForFinished();
    open();
    auto* mode = page->findChild<QComboBox*>("ai-mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->currentText(), "ChatGPT - ručni prijenos");
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), bar->value()) << "the page must scroll for the check to mean anything";
    const int before = bar->value();
    // The focus is elsewhere on the page: in the panel's first field, or on nothing.
    if (auto* field = page->findChild<QLineEdit*>()) field->setFocus();

    // Wheel events are sent to the window, so the list's centre is mapped to window coordinates.
    // It is computed once and stays put while the page moves beneath it.
    const QPoint over = mode->mapTo(win.get(), mode->rect().center());
    for (int notch = 0; notch < 2; ++notch) window_input::wheel(win.get(), over, -1);
    pumpEvents();

    EXPECT_EQ(mode->currentText(), "ChatGPT - ručni prijenos");
    EXPECT_EQ(page->controller().project().generationMode, "manual");
    // The mode is checked in the list, the controller and the store, since a change could reach
    // one without the others.
    EXPECT_EQ(store->aiCardsProject().result().value_or(AiCardsProject()).generationMode, "manual");
    // Without this check the test would also pass if the wheel had no effect at all.
    EXPECT_GT(bar->value(), before) << "the page did not scroll";
}

}  // namespace
