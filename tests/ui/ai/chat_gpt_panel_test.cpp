/*
 * Drives the AI page and its generation panel through clicks, keys and drop-down choices, and
 * checks the labels, enabled controls, focus and stored project that follow. The fixture's open()
 * saves a project, then builds the page around it with the connections, picker, browser and
 * clipboard replaced by objects the test holds. A test prepares the fake's answer, acts, waits
 * with idle() because actions end asynchronously, and only then reads the screen. A reply comes
 * from a file, the paste dialog or a fake service; it is first shown as a result and reaches the
 * project's drafts when it is accepted.
 */
#include "ui/ai/chat_gpt_panel.h"

#include "data/ai/chat_gpt_connection.h"
#include "data/ai/chat_gpt_vault.h"
#include "fake_page_reader.h"
#include "panel_samples.h"
#include "support/fake_chat_gpt_service.h"
#include "support/fake_gemini_service.h"
#include "support/fake_file_picker.h"
#include "support/future_outcome.h"
#include "support/library_folder.h"
#include "support/memory_secure_store.h"
#include "support/ui_test_support.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/ai/ai_reply_dialog.h"
#include "support/window_system_input.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/tab_order.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

using namespace panel_samples;

namespace {

// The AI page in a 1280 x 720 window with a stored project, its panel on a ChatGPT connection to
// the fake service, and file dialogs and browser answered by the test.
class ChatGptPanelTest : public UiTest {
protected:
    // The window goes first because the panel works with raw pointers to the connections.
    // Cancelling and then pumping lets unfinished requests deliver their end while the services
    // and connections, which are fixture members, still exist.
    void TearDown() override {
        win.reset();
        chatGpt->cancel();
        gemini->cancel();
        pumpEvents();
        UiTest::TearDown();
    }

    // The adjust callback edits the sample before it is saved, so a test can start from a stored
    // state that the page's own controls would not produce. Helpers that use page, scroll or win
    // need this call first.
    void open(const QString& mode, const std::function<void(AiCardsProject&)>& adjust = {}) {
        AiCardsProject stored = panel_samples::project(mode);
        if (adjust) adjust(stored);
        // The save has to be finished before the page is built, since the page starts by loading
        // the project from the same store.
        store->saveAiCardsProject(stored).waitForFinished();
        win = window(1280, 720);
        scroll = new QScrollArea(win.get());
        scroll->setGeometry(win->rect());
        AiCardsPage::Services services;
        services.messenger = link.appSide();
        services.picker = picker;
        ChatGptPanel::Services panelServices;
        // The panel gets plain pointers and the fixture keeps ownership. A test that wants another
        // connection has to replace the member before open(), or the panel would go on with a
        // deleted object.
        panelServices.chatGpt = chatGpt.get();
        panelServices.gemini = gemini.get();
        panelServices.picker = picker;
        panelServices.addresses = kAddresses;
        // No real browser starts: the address is recorded and a finished future with true reports
        // success at once.
        panelServices.openBrowser = [this](const QUrl& url) {
            opened << url.toString();
            return QtFuture::makeReadyFuture(true);
        };
        panelServices.copyText = [this](const QString& text) { copied << text; };
        services.panelFactory = ChatGptPanel::factory(panelServices);
        page = new AiCardsPage(*store, {}, scroll, [](const SkribDocument&) { return QtFuture::makeReadyFuture(); },
                               services);
        scroll->show();
        // Loading is asynchronous, so the panel is looked at only after it ends. The next check
        // also fails if the page holds a panel of another type, because panel() casts.
        ASSERT_TRUE(pumpUntil([&] { return !page->controller().isLoading(); }));
        ASSERT_NE(panel(), nullptr);
        pumpEvents();
    }

    // Looked up on each call and not kept, because the page replaces its panel when another
    // provider is chosen.
    ChatGptPanel* panel() const { return qobject_cast<ChatGptPanel*>(page->panel()); }
    AiCardsController& controller() const { return page->controller(); }
    template <typename T = QWidget>
    T* widget(const QString& name) const { return find<T>(page, name); }
    // Asks whether the widget is hidden by itself or by a parent up to the page, so one that is
    // merely scrolled out of view counts as shown. A name that does not exist gives false, the
    // same as a hidden widget.
    bool shown(const QString& name) const {
        const QWidget* w = page->findChild<QWidget*>(name);
        return w && w->isVisibleTo(page);
    }
    bool enabled(const QString& name) const { return widget(name)->isEnabled(); }
    QString text(const QString& name) const { return widget<QLabel>(name)->text(); }
    // Sends a real mouse click and does not call the button's slot, so a disabled button ignores
    // it just as it does for a user. The button is scrolled into view first so that the click
    // falls on a visible place.
    void click(const QString& name) {
        QAbstractButton* button = widget<QAbstractButton>(name);
        scroll->ensureWidgetVisible(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Qt sends activated only for a user's choice and not for setCurrentIndex, so it is emitted by
    // hand for code that listens to it. An entry that is not in the list stops here with its text
    // in the failure.
    void choose(const QString& combo, const QString& entry) {
        QComboBox* box = widget<QComboBox>(combo);
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Waits for the panel's action and the page, then for what they put on screen.
    bool idle() {
        // Both controllers have to be at rest, as an action in the panel can hand work on to the
        // page. If nothing has started yet this is true at once, so where an action begins late
        // the test first waits for a visible sign of it.
        const bool ended = pumpUntil([&] { return !panel()->controller().busy() && !controller().isBusy(); });
        pumpEvents();
        return ended;
    }
    // The panel's buttons and drop-downs that are shown, with whether they can be used.
    QStringList controls() const {
        // The names come in the order of the object tree, and tests compare the whole list. A
        // control that is added, moved or newly shown therefore fails them, while widgets without
        // a name are passed over.
        QStringList out;
        for (QWidget* w : panel()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(page) || w->objectName().isEmpty()) continue;
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w)) continue;
            out << w->objectName() + (w->isEnabled() ? "" : " (disabled)");
        }
        return out;
    }
    // Covers push buttons only, so a tool button such as the toggle of the rejected cards is not
    // in the list.
    QStringList buttonTexts() const {
        QStringList out;
        for (QPushButton* b : panel()->findChildren<QPushButton*>())
            if (b->isVisibleTo(page)) out << b->text();
        return out;
    }
    // A picture of the window with the panel at its top, or as near it as the page scrolls.
    void shot(const QString& state) {
        pumpEvents();
        // Leaves 12 pixels above the panel. With the panel at 300 the bar goes to 288 and the
        // panel lands at 12; if the bar ends at 250, it stops there and the panel lands at 50.
        scroll->verticalScrollBar()->setValue(panel()->mapTo(page, QPoint(0, 0)).y() - 12);
        pumpEvents();
        // As near the top as the page scrolls: a short page ends first.
        const int top = panel()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        const QScrollBar* bar = scroll->verticalScrollBar();
        // The exact 12 is required only while the bar could still move. At the end of its range
        // this comparison accepts the position as it is, and the next check keeps it inside the
        // viewport.
        EXPECT_EQ(top, bar->value() < bar->maximum() ? 12 : top) << "the panel starts the picture";
        EXPECT_TRUE(top >= 0 && top < scroll->viewport()->height()) << "the panel's top is in the picture: " << top;
        EXPECT_TRUE(saveScreenshot(win->grab().toImage(), "ai-panel-" + state));
    }
    // Returns the full path for the picker to answer with. The file is closed, and its bytes
    // written out, when the local QFile goes at the end of the function, before the panel reads
    // it.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Null when no overlay is open or the topmost one is something else, so tests wait for
    // non-null after opening the dialog and for null after closing it.
    AiReplyDialog* replyDialog() const { return qobject_cast<AiReplyDialog*>(ModalOverlay::topmost()); }

    // The order of these members matters: each is built from ones above it, such as the store from
    // the folder and the connections from the services and browsers. Destruction runs the other
    // way, so a connection goes before the service it talks to.
    QTemporaryDir files;
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    MessengerLink link;
    FakePageReader host{link.hostSide()};
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    FakeChatGptService service;
    FakeBrowser browser{service};
    MemorySecureStore secrets;
    std::unique_ptr<ChatGptConnection> chatGpt = std::make_unique<ChatGptConnection>(
        std::make_unique<SecureChatGptVault>(secrets), service.settings(), browser.launcher());
    FakeGeminiService googleService;
    FakeGoogleBrowser googleBrowser{googleService};
    std::unique_ptr<GeminiConnection> gemini = makeGeminiConnection(googleService, googleBrowser);
    QStringList opened;
    QStringList copied;
    // Owns the scroll area as its child, so the two plain pointers below are valid only between
    // open() and the reset in TearDown.
    std::unique_ptr<QWidget> win;
    QScrollArea* scroll = nullptr;
    AiCardsPage* page = nullptr;
};

TEST_F(ChatGptPanelTest, ManualTransferFromSavedPromptToDraftsOnThePage) {
    open("manual");
    EXPECT_EQ(text("ai-panel-title"), "ChatGPT uz ručni prijenos");
    EXPECT_EQ(widget<QComboBox>("ai-coverage")->currentText(), "Standardno");
    EXPECT_EQ(widget<QComboBox>("ai-maximum")->currentText(), "80");
    // The full list also shows what must be absent: manual mode offers no account, model or
    // generate control, and nothing to accept before a reply is there.
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-copy-prompt", "ai-open-provider", "ai-save-prompt",
                                       "ai-paste-reply", "ai-load-reply"}));
    EXPECT_EQ(widget<QPushButton>("ai-open-provider")->text(), "Otvori ChatGPT");
    EXPECT_EQ(text("ai-manual-note"), "Priprema uputa ne šalje tekst na internet. Tekst dijeliš kada ga pošalješ u ChatGPT.");
    shot("manual");

    const QString promptPath = files.filePath("upute.txt");
    // Set before the click, because the fake picker answers with it during the action.
    picker->saveAnswer = promptPath;
    click("ai-save-prompt");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-message"), "Upute su spremljene. Možeš ih priložiti u ChatGPT.");
    QFile prompt(promptPath);
    ASSERT_TRUE(prompt.open(QIODevice::ReadOnly));
    const QByteArray promptBytes = prompt.readAll();
    // Compared as UTF-8 bytes, so a wrong encoding or a byte order mark at the start of the file
    // would fail here.
    EXPECT_TRUE(promptBytes.startsWith(requestOf(controller().project()).instructions().toUtf8()));
    EXPECT_TRUE(promptBytes.contains("Mitohondrij proizvodi ATP."));

    // The reply is made from the project now on the page, so it fits its sources. It brings four
    // cards that pass the check and one that is left out, which are the two numbers in the message
    // below.
    picker->openAnswer = writeFile("odgovor.json", reply(controller().project(), 4, 1).toUtf8());
    click("ai-load-reply");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(shown("ai-panel-error"));
    EXPECT_EQ(text("ai-panel-message"), "Provjereno 4 kartice. Pregledaj ih pa prihvati nacrte. Izostavljeno kartica: 1. "
                                        "Razlozi su navedeni ispod.");
    EXPECT_EQ(text("ai-result-heading"), "Stanica · 4 kartice");
    EXPECT_EQ(widget<ElidedText>("ai-result-question-1")->text(), "Pitanje broj 1 o stanici?");
    EXPECT_TRUE(shown("ai-result-question-3"));
    // The panel previews at most three questions, numbered from 1. Four cards therefore leave 4 -
    // 3 = 1 for the line that counts the rest.
    EXPECT_FALSE(shown("ai-result-question-4"));
    EXPECT_EQ(text("ai-result-more"), "... i još 1. Sve ćeš vidjeti u pregledu nacrta.");
    EXPECT_EQ(widget<QToolButton>("ai-rejected-toggle")->text(), "Izostavljene kartice (1)");
    EXPECT_FALSE(shown("ai-rejected-list"));
    click("ai-rejected-toggle");
    EXPECT_TRUE(shown("ai-rejected-list"));
    shot("manual-result");

    click("ai-accept");
    ASSERT_TRUE(idle());
    // Loading the reply only showed a result; the drafts and the new title enter the project with
    // this acceptance.
    EXPECT_EQ(controller().project().drafts.size(), 4);
    EXPECT_EQ(controller().project().title, "Stanica");
    EXPECT_FALSE(shown("ai-result"));
    EXPECT_FALSE(shown("ai-panel-message")) << "the page says it";
    EXPECT_EQ(controller().message(), "Sve nove kartice su označene. Pregledaj pitanja i citate prije spremanja.");
    EXPECT_TRUE(shown("ai-draft-review"));
}

// Qt takes the focus from a widget that is disabled, and focus that lands elsewhere can scroll the
// page with it. The test therefore checks both the focused widget and the scroll position after
// the action has ended.
TEST_F(ChatGptPanelTest, AClickedPanelButtonKeepsTheFocusThroughItsAction) {
    open("manual");
    QPushButton* copy = widget<QPushButton>("ai-copy-prompt");
    scroll->ensureWidgetVisible(copy);
    pumpEvents();
    const int at = scroll->verticalScrollBar()->value();
    // As the window system gives the click, to the shown window.
    QTest::mouseClick(win->windowHandle(), Qt::LeftButton, {}, copy->mapTo(win.get(), copy->rect().center()));
    ASSERT_TRUE(idle());
    ASSERT_EQ(copied.size(), 1);
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, copy) << (focused ? focused->objectName().toStdString() : "(none)");
    EXPECT_EQ(scroll->verticalScrollBar()->value(), at) << "the page stays where it was";
}

// Accepting hides the result with its button: the learner goes on with the review's first draft,
// with the mark the keyboard gave, and the next Tab stays in that card.
TEST_F(ChatGptPanelTest, AcceptingByKeyPutsTheFocusOnTheFirstDraft) {
    open("manual");
    picker->openAnswer = writeFile("odgovor.json", reply(controller().project(), 4).toUtf8());
    click("ai-load-reply");
    ASSERT_TRUE(idle());
    auto* accept = widget<QPushButton>("ai-accept");
    scroll->ensureWidgetVisible(accept);
    // The reason matters: focus given as if by Tab shows the mark, and the test needs that mark on
    // the button to see it carried over to the draft.
    accept->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(FocusVisibility::shows(accept));
    // Sent to the window and not to the button, so it acts on whatever really has the focus.
    window_input::key(win.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_TRUE(pumpUntil([&] { return controller().project().drafts.size() == 4; })) << "the key did not accept";
    ASSERT_TRUE(idle());
    ASSERT_FALSE(shown("ai-result"));

    auto* review = widget<AiDraftReview>("ai-draft-review");
    ASSERT_FALSE(review->cards().isEmpty());
    AiDraftCard* first = review->cards().first();
    const QList<QWidget*> stops = tab_order::stopsIn(first);
    ASSERT_FALSE(stops.isEmpty());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, stops.first()) << "the focus is on "
                                    << (focus ? focus->metaObject()->className() + std::string(" ") +
                                                    focus->objectName().toStdString()
                                              : std::string("nothing"));
    EXPECT_TRUE(FocusVisibility::shows(stops.first()));
    // Seen where it is, once the layouts have taken the review in.
    const auto inView = [&] {
        const QRect box(stops.first()->mapTo(scroll->viewport(), QPoint(0, 0)), stops.first()->size());
        return scroll->viewport()->rect().contains(box);
    };
    EXPECT_TRUE(pumpUntil(inView)) << "the first draft is out of view";
    // A card with a single stop has no second one inside it, so the Tab step applies only when
    // there are more.
    if (stops.size() > 1) {
        window_input::key(win.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops[1]);
    }
}

// The stored 42 is not one of the standard choices, so it is placed in order between 40 and 45 and
// is included in the count of 17. Without it the page would show a maximum other than the stored
// one.
TEST_F(ChatGptPanelTest, AStoredMaximumOffTheListIsShownInItsPlace) {
    open("manual", [](AiCardsProject& p) { p.targetCardCount = 42; });
    QComboBox* maximum = widget<QComboBox>("ai-maximum");
    EXPECT_EQ(maximum->currentText(), "42");
    EXPECT_EQ(maximum->itemText(maximum->currentIndex() - 1), "40");
    EXPECT_EQ(maximum->itemText(maximum->currentIndex() + 1), "45");
    EXPECT_EQ(maximum->count(), 17);
}

// The boundary case of the preview: three cards fill it exactly and leave none to count. With no
// card rejected, the toggle for those stays hidden too.
TEST_F(ChatGptPanelTest, ThreeDraftsListAllThreeWithoutTheMoreLine) {
    open("gemini_manual");
    EXPECT_EQ(text("ai-panel-title"), "Gemini uz ručni prijenos");
    picker->openAnswer = writeFile("odgovor.json", reply(controller().project(), 3).toUtf8());
    click("ai-load-reply");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown("ai-result-question-3"));
    EXPECT_FALSE(shown("ai-result-more"));
    EXPECT_FALSE(shown("ai-rejected-toggle"));
}

TEST_F(ChatGptPanelTest, APastedReplyIsCutAtTheLimitAndCheckedWhenAsked) {
    open("manual");
    click("ai-paste-reply");
    ASSERT_TRUE(pumpUntil([&] { return replyDialog() != nullptr; }));
    EXPECT_EQ(find<QLabel>(replyDialog(), "ai-reply-title")->text(), "Odgovor iz ChatGPT-a");
    shot("paste-dialog");
    // Lines as a pretty-printed reply has them, 1,000,100 characters in all.
    replyDialog()->field()->setPlainText((QString(99, 'a') + '\n').repeated(10'001));
    // A text document counts its closing paragraph separator as a character, hence the minus one.
    // Of the 1,000,100 characters set, the last 100 are cut.
    EXPECT_EQ(replyDialog()->field()->document()->characterCount() - 1, 1'000'000);
    QTest::mouseClick(replyDialog()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return replyDialog() == nullptr; }));
    // The error is awaited before idle(), because right after the dialog closes the check may not
    // have begun and idle() could return too early.
    ASSERT_TRUE(pumpUntil([&] { return shown("ai-panel-error"); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-error"), kDamaged);

    click("ai-paste-reply");
    ASSERT_TRUE(pumpUntil([&] { return replyDialog() != nullptr; }));
    QTest::mouseClick(replyDialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return replyDialog() == nullptr; }));
    pumpEvents();
    EXPECT_EQ(text("ai-panel-error"), kDamaged) << "cancelling leaves the lines";

    click("ai-paste-reply");
    ASSERT_TRUE(pumpUntil([&] { return replyDialog() != nullptr; }));
    replyDialog()->field()->setPlainText(reply(controller().project(), 2));
    QTest::mouseClick(replyDialog()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return shown("ai-result"); }));
    EXPECT_FALSE(shown("ai-panel-error"));
}

TEST_F(ChatGptPanelTest, ASettingChangeDropsTheResultAndAnAddedSourceMakesItStale) {
    open("manual");
    picker->openAnswer = writeFile("odgovor.json", reply(controller().project(), 2).toUtf8());
    click("ai-load-reply");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(shown("ai-result"));
    // The result was made for the project as it was before this source. Accepting it is refused
    // with the stale message, and no draft is added.
    controller().addTextSource("Biljke", "Fotosinteza se odvija u kloroplastima.");
    ASSERT_TRUE(idle());
    click("ai-accept");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-error"), kStale);
    EXPECT_TRUE(shown("ai-result")) << "stays until a new reply, a setting or a new project";
    EXPECT_TRUE(controller().project().drafts.isEmpty());

    choose("ai-maximum", "25");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(shown("ai-result"));
    EXPECT_FALSE(shown("ai-panel-error"));
    // The setting is saved in the background, so the store is read again until 25 arrives. The
    // empty default stands in while nothing can be read.
    ASSERT_TRUE(pumpUntil([&] { return store->aiCardsProject().result().value_or(AiCardsProject()).targetCardCount == 25; }));
}

TEST_F(ChatGptPanelTest, TheWayOfOneProviderKeepsTheStateAndAnotherProviderStartsAfresh) {
    open("manual");
    picker->openAnswer = writeFile("odgovor.json", reply(controller().project(), 2).toUtf8());
    click("ai-load-reply");
    ASSERT_TRUE(idle());
    // A guarded pointer becomes null when the panel is deleted. It can thus prove both that the
    // same panel stays for the other ChatGPT mode and that it is gone once Gemini is chosen.
    QPointer<AiGenerationPanel> first(page->panel());
    choose("ai-mode", "ChatGPT - povezani račun");
    EXPECT_EQ(page->panel(), first.data());
    EXPECT_EQ(text("ai-panel-title"), "Generiranje povezanim računom");
    EXPECT_TRUE(shown("ai-result")) << "the result survives the change of way";
    EXPECT_TRUE(shown("ai-panel-message"));
    choose("ai-mode", "Gemini - ručni prijenos");
    pumpEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(text("ai-panel-title"), "Gemini uz ručni prijenos");
    EXPECT_FALSE(shown("ai-result"));
    EXPECT_FALSE(shown("ai-panel-message"));
}

TEST_F(ChatGptPanelTest, ConnectedChatGptFromTheFirstLookToAGeneratedResult) {
    open("connected");
    EXPECT_EQ(text("ai-panel-title"), "Generiranje povezanim računom");
    // Generating stays disabled until a connection has supplied a model; the controls for the
    // account and the model appear only after signing in.
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-show-accounts", "ai-chatgpt-continue", "ai-usage",
                                       "ai-generate (disabled)"}));
    shot("connected-start");
    click("ai-show-accounts");
    ASSERT_TRUE(idle());
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-chatgpt-continue", "ai-usage", "ai-generate (disabled)"}))
        << "no stored account";

    click("ai-chatgpt-continue");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-message"), "ChatGPT plan je povezan. Generiranje koristi njegova ograničenja.");
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-account", "ai-chatgpt-continue", "ai-add-account",
                                       "ai-check-availability", "ai-sign-out", "ai-usage", "ai-model", "ai-generate"}));
    EXPECT_EQ(widget<QComboBox>("ai-account")->currentText(), "ana@example.com · 1");
    EXPECT_EQ(widget<QComboBox>("ai-model")->currentText(), "A");
    shot("connected-signed-in");

    // The service sends this stream when the request comes, so it is set before the click.
    service.eventStream = streamOf(reply(controller().project(), 2));
    click("ai-generate");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(shown("ai-panel-error"));
    EXPECT_EQ(text("ai-result-heading"), "Stanica · 2 kartice");
    shot("connected-result");
}

TEST_F(ChatGptPanelTest, WhileGeneratingOnlyTheCancelButtonWorksAndCancellingEndsTheAction) {
    // Signs in on the connection directly, before the page exists, so an account is already stored
    // when the panel opens.
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    open("connected");
    click("ai-chatgpt-continue");
    ASSERT_TRUE(idle());
    int reached = 0;
    // The handler counts the request and sends nothing back. That holds the generation in flight,
    // so the busy state can be examined and cancelled.
    service.server().on("/v1/responses", [&reached](QTcpSocket*) { ++reached; });
    click("ai-generate");
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    EXPECT_TRUE(controller().isBusy()) << "the page was told";
    EXPECT_FALSE(widget("ai-mode")->isEnabled());
    EXPECT_TRUE(shown("ai-panel-progress"));
    EXPECT_EQ(text("ai-panel-busy-text"), "Obrada je u tijeku. Pričekaj…");
    EXPECT_EQ(controls(), (QStringList{"ai-coverage (disabled)", "ai-maximum (disabled)", "ai-account (disabled)",
                                       "ai-chatgpt-continue (disabled)", "ai-add-account (disabled)",
                                       "ai-check-availability (disabled)", "ai-sign-out (disabled)", "ai-usage (disabled)",
                                       "ai-model (disabled)", "ai-generate (disabled)", "ai-panel-cancel"}));
    shot("connected-generating");
    click("ai-generate");  // ignored
    click("ai-panel-cancel");
    ASSERT_TRUE(idle());
    // Still one request: the second click fell on a disabled button and started nothing.
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(text("ai-panel-error") == "Radnja je prekinuta." || text("ai-panel-error") == kGeneric)
        << text("ai-panel-error").toStdString();
    EXPECT_FALSE(shown("ai-panel-cancel"));
    EXPECT_TRUE(widget("ai-mode")->isEnabled());
    EXPECT_TRUE(controller().project().drafts.isEmpty());
    shot("connected-cancelled");
}

TEST_F(ChatGptPanelTest, ChoosingAnotherAccountHidesTheModelsUntilTheyAreChecked) {
    ASSERT_EQ(failureOf(chatGpt->signIn()), "(no error)");
    // The next sign-in gets its own client, subject and e-mail, so it is stored as a second
    // account and does not renew the first.
    service.issuedClientId = "client_two";
    service.subject = "user-2";
    service.extraClaims = Json{{"email", "iva@example.com"}};
    ASSERT_EQ(failureOf(chatGpt->signIn(true)), "(no error)");
    open("connected");
    click("ai-show-accounts");
    ASSERT_TRUE(idle());
    QComboBox* accounts = widget<QComboBox>("ai-account");
    ASSERT_EQ(accounts->count(), 2);
    EXPECT_EQ(accounts->currentText(), "iva@example.com · 2");
    EXPECT_TRUE(shown("ai-model"));
    choose("ai-account", "ana@example.com · 1");
    ASSERT_TRUE(idle());
    // The models shown belonged to the account signed in last. After the switch they no longer
    // apply, so both the list and generating are withheld until availability is checked for the
    // chosen account.
    EXPECT_FALSE(shown("ai-model"));
    EXPECT_FALSE(enabled("ai-generate"));
    click("ai-check-availability");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown("ai-model"));
    EXPECT_TRUE(enabled("ai-generate"));
}

TEST_F(ChatGptPanelTest, GeminiWithoutGoogleSettingsSaysSoAndCannotSignIn) {
    // Replaced before open(), which passes the bare pointer to the panel. The empty configuration
    // is what makes the panel report that Google sign-in is not set up.
    gemini = std::make_unique<GeminiConnection>(GeminiGoogleConfig{}, googleService.settings(), googleBrowser.launcher());
    open("gemini_connected");
    EXPECT_EQ(text("ai-panel-title"), "Generiranje Google računom");
    EXPECT_TRUE(shown("ai-gemini-not-ready"));
    EXPECT_EQ(text("ai-gemini-not-ready"), "Google prijava za Gemini još nije omogućena u ovoj verziji aplikacije. "
                                           "Odaberi Gemini - ručni prijenos dok se povezivanje ne aktivira.");
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-google-continue (disabled)", "ai-generate (disabled)"}));
    shot("gemini-not-set-up");
}

TEST_F(ChatGptPanelTest, ConnectedGeminiSignsInGeneratesAndCancels) {
    open("gemini_connected");
    EXPECT_FALSE(shown("ai-gemini-not-ready"));
    EXPECT_FALSE(shown("ai-gemini-email"));
    EXPECT_EQ(text("ai-connected-note"), "Klikom na Generiraj šalješ tekst svih izvora Googleu. Slike se ne šalju. "
                                         "Primjenjuju se kvote i moguća naplata postavljenog Gemini API projekta.");
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-google-continue", "ai-generate (disabled)"}));
    shot("gemini-start");

    click("ai-google-continue");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-message"), "Google račun je povezan. Odaberi model i pregledaj izrađene kartice prije spremanja.");
    EXPECT_EQ(text("ai-gemini-email"), "Google račun: ana@example.com");
    EXPECT_EQ(controls(), (QStringList{"ai-coverage", "ai-maximum", "ai-google-continue", "ai-check-availability",
                                       "ai-sign-out", "ai-model", "ai-generate"}));
    EXPECT_EQ(widget<QComboBox>("ai-model")->currentText(), "Gemini Flash-Lite");
    choose("ai-model", "Gemini 2.5 Flash");
    // The list shows a readable name while the controller keeps the service's identifier, which is
    // also part of the request path used further down.
    EXPECT_EQ(panel()->controller().selectedModel(), "models/gemini-2.5-flash");
    shot("gemini-signed-in");

    googleService.generation = geminiAnswer(reply(controller().project(), 2));
    click("ai-generate");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(shown("ai-panel-error"));
    EXPECT_EQ(text("ai-result-heading"), "Stanica · 2 kartice");

    int reached = 0;
    // The path contains the chosen model, so a counted request also proves that the choice reached
    // the service. As no answer is sent, the generation waits for the cancel.
    googleService.server().on("/v1beta/models/gemini-2.5-flash:generateContent", [&reached](QTcpSocket*) { ++reached; });
    click("ai-generate");
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    EXPECT_TRUE(enabled("ai-panel-cancel"));
    // The result of the earlier generation is still on screen, but it cannot be accepted while a
    // new one is running.
    EXPECT_FALSE(enabled("ai-accept"));
    EXPECT_FALSE(enabled("ai-google-continue"));
    shot("gemini-generating");
    click("ai-panel-cancel");
    ASSERT_TRUE(idle());
    // The connection's own sentence, whichever of its steps saw the cancel first.
    EXPECT_TRUE(QStringList({"Obrada je prekinuta.", "Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani.", kGeneric})
                    .contains(text("ai-panel-error")))
        << text("ai-panel-error").toStdString();
    EXPECT_TRUE(shown("ai-result")) << "a failed action leaves the result";
    // Two generations were started and neither was accepted, so the project has no drafts.
    EXPECT_TRUE(controller().project().drafts.isEmpty());

    click("ai-sign-out");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-panel-message"), "Google račun odjavljen je iz aplikacije Veltrimo.");
    // Signing out takes away what depended on the account: its e-mail line and the list of models.
    EXPECT_FALSE(shown("ai-gemini-email"));
    EXPECT_FALSE(shown("ai-model"));
}

}  // namespace
