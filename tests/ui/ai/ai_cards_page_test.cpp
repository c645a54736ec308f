#include "ui/ai/ai_cards_page.h"

#include "domain/chat_gpt_card_request.h"
#include "domain/format_error.h"

#include "fake_page_reader.h"
#include "support/ai_draft_samples.h"
#include "support/document_samples.h"
#include "support/fake_file_picker.h"
#include "support/library_folder.h"
#include "support/office_samples.h"
#include "support/ui_test_support.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/ai/ai_text_source_dialog.h"
#include "ui/ai/chat_gpt_panel_controller.h"
#include "ui/shell/confirm_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const QString kPageGeneric = "Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.";

// Biologija > Stanica > Organeli, Biologija > Biljke, and Kemija.
LibraryOrganization tree() {
    // The list order differs from the display order, so a consumer has to sort by parent and by
    // the last number. Kemija is listed first with 1 and Biologija second with 0, yet the review
    // test expects Biologija before Kemija; likewise Stanica (0) comes before Biljke (1) under
    // "bio".
    LibraryOrganization o;
    o.categories = {samples::category("kemija", "Kemija", std::nullopt, 1), samples::category("bio", "Biologija", std::nullopt, 0),
                    samples::category("biljke", "Biljke", "bio", 1), samples::category("stanica", "Stanica", "bio", 0),
                    samples::category("organeli", "Organeli", "stanica")};
    return o;
}

// The AI page in a 1280 x 720 window on a real library folder, with the fake host's page reader
// and a file picker that answers for the user.
class AiCardsPageTest : public UiTest {
protected:
    // The declaration order matters. The store is built from the folder and the host from the
    // link, so each must follow what it uses. Members are destroyed in reverse, so the window,
    // with the page inside it, goes before the picker, the host, the link and the store that the
    // page was given.
    QTemporaryDir files;
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    MessengerLink link;
    FakePageReader host{link.hostSide()};
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    std::unique_ptr<QWidget> win;
    // Not owned here: the scroll area is a Qt child of the window and is deleted with it. Both
    // pointers are null until open() has run, so the helpers that go through the page need open()
    // first.
    QScrollArea* scroll = nullptr;
    AiCardsPage* page = nullptr;
    QList<SkribDocument> saved;
    QStringList messages;  // every status line shown, in order
    QStringList bars;      // every message bar shown, in order, with its time in ms after " @"

    // In the window made beforehand, if any.
    void open(const LibraryOrganization& organization = {}, FileLibraryRepository* repository = nullptr) {
        // AiLeaveTest puts its own window here before calling open(); the other fixtures leave it
        // empty and get the default one.
        if (!win) win = window(1280, 720);
        scroll = new QScrollArea(win.get());
        scroll->setGeometry(win->rect());
        AiCardsPage::Services services;
        services.messenger = link.appSide();
        services.picker = picker;
        // A test may pass another repository, such as one that cannot write. The callback records
        // each deck the page reports as saved and returns a finished future, so nothing the page
        // chains to it is held up by the test.
        page = new AiCardsPage(repository ? *repository : *store, organization, scroll,
                               [this](const SkribDocument& deck) {
                                   saved << deck;
                                   return QtFuture::makeReadyFuture();
                               },
                               services);
        scroll->show();
        MessageBarHost* barHost = MessageBarHost::of(win.get());
        // Connected before events are pumped at the end of open(), so that a bar shown as the
        // stored draft loads is recorded too. Text and duration are joined into one entry, for
        // example "Nacrt je spremljen. @4000", and one comparison then covers both.
        QObject::connect(barHost, &MessageBarHost::barShown, page, [this, barHost](const QString& text) {
            bars << text + " @" + QString::number(barHost->currentDurationMs());
        });
        // The changed signal can come several times with the same message, so a repeat of the last
        // entry is dropped. An empty message still counts as an entry when it follows another
        // text.
        QObject::connect(&controller(), &AiCardsController::changed, page, [this] {
            if (messages.isEmpty() || messages.last() != controller().message()) messages << controller().message();
        });
        // Returning before the load ends would let a test act on a project that is about to be
        // replaced. A fatal gtest assertion needs a function returning void, which is why open()
        // and the other asserting helpers return nothing.
        ASSERT_TRUE(pumpUntil([&] { return !controller().isLoading(); }));
    }

    AiCardsController& controller() const { return page->controller(); }
    template <typename T = QWidget>
    T* widget(const QString& name) const { return find<T>(page, name); }
    // Present and shown (a panel that was never made counts as not shown).
    bool shown(const QString& name) const {
        // isVisibleTo() asks whether the widget would be visible if the page were, so a widget
        // scrolled out of the view still counts as shown. Tests that care about the actual view
        // use inView() instead. The null check covers panels that are created on demand.
        const QWidget* w = page->findChild<QWidget*>(name);
        return w && w->isVisibleTo(page);
    }
    QString text(const QString& name) const { return widget<QLabel>(name)->text(); }
    void click(const QString& name) { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }
    // Waits for the busy flag to clear, not for a particular outcome. Where the draft may reach
    // the disk later than the screen, tests also poll stored().
    bool idle() { return pumpUntil([&] { return !controller().isBusy(); }); }
    // Whether a bar with that text has been shown (for its usual time).
    bool barShown(const QString& text, int ms = 6000) {
        // Both the text and the duration must match, so a right message shown for another time
        // fails. The list keeps past bars, and an earlier bar with the same text therefore
        // satisfies a later call; tests that need an exact number compare the size of the list as
        // well.
        return pumpUntil([&] { return bars.contains(text + " @" + QString::number(ms)); }, 60000);
    }

    AiCardsProject stored() {
        // An empty project while nothing is stored, so a wait can poll it.
        return store->aiCardsProject().result().value_or(AiCardsProject());
    }
    // Blocks until the save has finished, so the draft is on disk before open() makes the page
    // read it.
    void storeProject(AiCardsProject project) { store->saveAiCardsProject(project).waitForFinished(); }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        // The file is closed by its destructor as the function returns, so its bytes are flushed
        // before the returned path is used. The check is an EXPECT because a fatal assertion
        // cannot stand in a function that returns a value.
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QStringList photos(int count) {
        QStringList paths;
        // File names count from 1, and the base name becomes the label of the source:
        // "stranica-1.png" comes back as "stranica-1" in the tests below.
        for (int i = 1; i <= count; ++i) paths << writeFile(QString("stranica-%1.png").arg(i), FakePageReader::photo(i));
        return paths;
    }

    // Null both when no overlay is open and when the topmost one is another kind of dialog.
    // Polling for non-null therefore waits for the dialog to open, and polling for null waits for
    // it to be gone.
    AiTextSourceDialog* textDialog() const { return qobject_cast<AiTextSourceDialog*>(ModalOverlay::topmost()); }
    void pasteText(const QString& label, const QString& body) {
        click("ai-add-text");
        ASSERT_TRUE(pumpUntil([&] { return textDialog() != nullptr; }));
        AiTextSourceDialog* dialog = textDialog();
        // A new dialog starts with the name "Ručni tekst", so without clearing it the label would
        // be added to that text.
        dialog->nameField()->clear();
        dialog->nameField()->insert(label);
        dialog->textField()->setPlainText(body);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // The end of this wait means that the dialog has closed, not that the source has been
        // added or stored. Callers poll the project, the stored draft or a bar for that.
        ASSERT_TRUE(pumpUntil([&] { return textDialog() == nullptr; }));
    }
    ConfirmDialog* question() const { return qobject_cast<ConfirmDialog*>(ModalOverlay::topmost()); }
};

TEST_F(AiCardsPageTest, AFirstStartShowsTheHeadingTheLocalCardAndThreeSourceButtons) {
    open();
    EXPECT_FALSE(shown("ai-loading"));
    // Only labels visible within the page are collected, so a text that exists in a hidden panel
    // does not pass. The lambda is called on the spot, which lets the finished list be const.
    const QStringList labels = [&] {
        QStringList l;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page)) l << label->text();
        return l;
    }();
    EXPECT_TRUE(labels.contains("Izrada kartica"));
    EXPECT_TRUE(labels.contains("Lokalna obrada"));
    for (const char* name : {"ai-add-pages", "ai-add-office", "ai-add-text"}) EXPECT_TRUE(shown(name)) << name;
    // These parts depend on sources, drafts, running work or a message, none of which an empty
    // project has.
    for (const char* name : {"ai-discard", "ai-summary-card", "ai-mode", "ai-generation-panel", "ai-draft-review",
                             "ai-progress", "ai-cancel-scan", "ai-message"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_FALSE(folder.exists("ai_cards_draft.json")) << "opening the page writes nothing";
}

// A draft file (and its backup) as a crash or another program left them.
struct StoredDraftCase {
    const char* name;
    bool fileDamaged;
    bool backup;
    const char* loadedTitle;  // nullptr: an empty project
    const char* bar;          // the one message bar as the page opens, or nullptr
};
// gtest finds this overload through the namespace of the type and uses it for parameters in its
// output; without it, the struct would be printed as raw bytes. The other case types below have
// one for the same reason.
void PrintTo(const StoredDraftCase& c, std::ostream* os) { *os << c.name; }

class AiStoredDraftTest : public AiCardsPageTest, public ::testing::WithParamInterface<StoredDraftCase> {};

// The store keeps a damaged draft's notice for the page: the home screen's listings clear its warnings.
TEST_P(AiStoredDraftTest, ADamagedDraftIsSaidAsThePageLoadsIt) {
    const StoredDraftCase& c = GetParam();
    // The two titles tell which file the page loaded: "Novija" goes into the main file and
    // "Starija" into the backup. In the case damagedWithBackup the main file is JSON cut off after
    // its version, so the expected title is "Starija", with one bar for 4000 ms.
    AiCardsProject newer = sampleProject();
    newer.title = "Novija";
    AiCardsProject older = sampleProject();
    older.title = "Starija";
    folder.put("ai_cards_draft.json", c.fileDamaged ? QByteArray(R"({"format":"skribbet-ai-draft","version":1,)")
                                                    : newer.encode());
    if (c.backup) folder.put("ai_cards_draft.json.bak", older.encode());

    open();
    // With the damaged file alone there is nothing to fall back on, so the expected title is the
    // one a default-constructed project carries.
    EXPECT_EQ(controller().project().title, c.loadedTitle ? QString(c.loadedTitle) : AiCardsProject().title);
    if (c.bar) {
        EXPECT_TRUE(barShown(c.bar, 4000));
    }
    ASSERT_TRUE(idle());
    // The whole list is compared, so a second notice, or a notice for an undamaged draft, fails as
    // well as a missing one.
    QStringList expected;
    if (c.bar) expected << QString(c.bar) + " @4000";
    EXPECT_EQ(bars, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AiStoredDraftTest,
    ::testing::Values(StoredDraftCase{"good", false, true, "Novija", nullptr},
                      StoredDraftCase{"damagedWithBackup", true, true, "Starija",
                                      "Vraćen je ranije spremljeni nacrt izrade kartica."},
                      StoredDraftCase{"damagedAlone", true, false, nullptr, "Oštećeni nacrt izrade kartica nije učitan."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiCardsPageTest, ThreePhotosTwoSlidesAndAPastedTextAreSummedUpAndStoredWithTheirPictures) {
    open();
    // Two progress reports are queued: the first brings its own text, which is shown as it is, and
    // the second has none, so the page makes "Obrađeno stranica: 2" from the number.
    host.progress = {{1, QString("Čitam tekst fotografije…")}, {2, std::nullopt}};
    picker->openManyAnswer = photos(3);
    click("ai-add-pages");
    ASSERT_TRUE(idle());
    ASSERT_EQ(host.scans.size(), 1);
    EXPECT_EQ(host.scans[0], picker->openManyAnswer) << "the paths in the order chosen";
    EXPECT_TRUE(messages.contains("Čitam odabrane stranice…"));
    EXPECT_TRUE(messages.contains("Čitam tekst fotografije…"));
    EXPECT_TRUE(messages.contains("Obrađeno stranica: 2")) << "the page's own line for a progress without text";
    EXPECT_FALSE(shown("ai-message")) << "cleared once the pages are in";
    EXPECT_EQ(text("ai-summary"), "Prepoznato stranica: 3");

    // Each slide becomes a source of its own. The total is thus 3 photos + 2 slides + 1 pasted
    // text = 6, with the photos at indexes 0 to 2, the slides at 3 and 4, and the text at 5.
    picker->openAnswer = writeFile("Stanica.pptx", office_samples::pptx({{"Mitohondrij"}, {"Jezgra"}}));
    click("ai-add-office");
    ASSERT_TRUE(idle());
    EXPECT_EQ(text("ai-message"), "Učitan tekst dokumenta.");

    pasteText("Bilješke s predavanja", "  Ribosomi grade bjelančevine.  ");
    ASSERT_TRUE(pumpUntil([&] { return controller().project().sources.size() == 6; }));
    EXPECT_EQ(text("ai-summary"), "Prepoznato stranica: 3 · Učitano slajdova: 2 · Dodanih tekstova: 1");
    EXPECT_TRUE(shown("ai-discard"));
    EXPECT_TRUE(shown("ai-mode"));
    EXPECT_TRUE(shown("ai-generation-panel"));

    click("ai-whole-text-toggle");
    EXPECT_TRUE(shown("ai-whole-text"));
    // The combined text follows the order in which the sources were added, with a blank line
    // between them. The pasted text appears without the blanks that surrounded it.
    const QString all = widget<QPlainTextEdit>("ai-whole-text")->toPlainText();
    EXPECT_TRUE(all.startsWith("Tekst stranice stranica-1\n\nTekst stranice stranica-2")) << all.toStdString();
    EXPECT_TRUE(all.endsWith("Jezgra\n\nRibosomi grade bjelančevine."));

    pumpEvents();
    saveScreenshot(win->grab().toImage(), "ai-page");

    // The stored draft holds all six, the photos inside it as Base64, and reads back the same.
    ASSERT_TRUE(pumpUntil([&] { return stored().sources.size() == 6; }));
    const AiCardsProject back = stored();
    // Two counts meet here. The index is the position of the source, starting at 0, while photos()
    // fills its first file from photo(1).
    EXPECT_EQ(back.sources[0].image.bytes(), FakePageReader::photo(0));
    EXPECT_EQ(back.sources[0].imageMime, "image/png");
    EXPECT_EQ(back.sources[3].label, "Stanica.pptx · slajd 1");
    EXPECT_EQ(back.sources[5].label, "Bilješke s predavanja");
    EXPECT_EQ(back.sources[5].text, "Ribosomi grade bjelančevine.");
    // Checks the raw file rather than the decoded project, so it fixes the stored form: compact
    // JSON with no spaces, "mime" before "base64". A change to the encoder's spacing or key order
    // fails here even if the draft still reads back correctly.
    EXPECT_TRUE(folder.contents("ai_cards_draft.json").contains(
        "\"image\":{\"mime\":\"image/png\",\"base64\":\"" + FakePageReader::photo(0).toBase64() + "\"}"));
}

TEST_F(AiCardsPageTest, CancellingAScanLeavesTheSourcesAsTheyWere) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Prije"}};
    storeProject(project);
    open();
    // The fake host keeps the scan pending, which gives the test a stable busy state in which to
    // check the controls and press cancel.
    host.hold = true;
    picker->openManyAnswer = photos(2);
    click("ai-add-pages");
    ASSERT_TRUE(pumpUntil([&] { return host.scanHeld(); }));
    EXPECT_TRUE(shown("ai-progress"));
    ASSERT_TRUE(shown("ai-cancel-scan"));
    EXPECT_FALSE(widget<QPushButton>("ai-add-text")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>("ai-cancel-scan")->isEnabled()) << "the one control that works while busy";

    click("ai-cancel-scan");
    // Checked before any events are pumped, so the message has to be set within the click itself
    // and not when the host answers.
    EXPECT_TRUE(messages.contains("Prekidam obradu…"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(host.cancels, 1);
    EXPECT_EQ(text("ai-message"), "Obrada je prekinuta.");
    EXPECT_EQ(controller().project().sources.size(), 1);
    EXPECT_FALSE(shown("ai-cancel-scan"));
    // Gives a bar that arrives late the chance to be recorded before the list is checked for being
    // empty.
    pumpEvents();
    EXPECT_TRUE(bars.isEmpty()) << "a cancel is no failure";
}

// Scanned photos of which some come back without any text.
struct TextlessCase {
    const char* name;
    int photos;
    QStringList textless;
    QStringList kept;
    QString bar;
};
void PrintTo(const TextlessCase& c, std::ostream* os) { *os << c.name; }

class AiTextlessPageTest : public AiCardsPageTest, public ::testing::WithParamInterface<TextlessCase> {};

TEST_P(AiTextlessPageTest, APageWithoutTextIsNamedAndLeftOut) {
    const TextlessCase& c = GetParam();
    open();
    host.textless = c.textless;
    picker->openManyAnswer = photos(c.photos);
    click("ai-add-pages");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(barShown(c.bar, MessageBarHost::noticeMs)) << bars.join(" | ").toStdString();
    // Exactly one bar is expected however many pages lack text; two textless pages do not give two
    // notices.
    EXPECT_EQ(bars.size(), 1);
    EXPECT_FALSE(shown("ai-message")) << "no progress line left behind";

    QStringList labels;
    for (const AiSourcePage& source : controller().project().sources) labels << source.label;
    EXPECT_EQ(labels, c.kept);
    if (c.kept.isEmpty()) {
        EXPECT_FALSE(shown("ai-summary-card"));
        pumpEvents();
        EXPECT_FALSE(folder.exists("ai_cards_draft.json")) << "nothing to save";
        // The remaining checks concern kept pages, and this case has none: no summary card and no
        // draft file.
        return;
    }
    EXPECT_EQ(text("ai-summary"), "Prepoznato stranica: " + QString::number(c.kept.size()));
    ASSERT_TRUE(pumpUntil([&] { return stored().sources.size() == c.kept.size(); }));
    // The request is built from the sources the project kept, so the name of a textless page in
    // the prompt would mean that the page had slipped through.
    const QString prompt = ChatGptCardRequest(controller().project().sources, "standard", 80).prompt();
    for (const QString& name : c.textless) EXPECT_FALSE(prompt.contains(name)) << name.toStdString();
}

// The wording depends on both counts. One textless page is named, also when it was the sole page
// chosen; two out of two gives the sentence that no page had text; two out of three gives the one
// about some pages. The single-page case therefore has to be decided before the one where all
// pages lack text.
INSTANTIATE_TEST_SUITE_P(
    Scans, AiTextlessPageTest,
    ::testing::Values(
        TextlessCase{"OneOfTwo", 2, {"stranica-2"}, {"stranica-1"},
                     "Na stranici „stranica-2” nije pronađen tekst pa nije dodana."},
        TextlessCase{"TheOnlyOne", 1, {"stranica-1"}, {}, "Na stranici „stranica-1” nije pronađen tekst pa nije dodana."},
        TextlessCase{"AllOfTwo", 2, {"stranica-1", "stranica-2"}, {},
                     "Ni na jednoj odabranoj stranici nije pronađen tekst."},
        TextlessCase{"TwoOfThree", 3, {"stranica-1", "stranica-3"}, {"stranica-2"},
                     "Na nekim odabranim stranicama nije pronađen tekst pa nisu dodane."}),
    [](const ::testing::TestParamInfo<TextlessCase>& info) { return std::string(info.param.name); });

TEST_F(AiCardsPageTest, PagesThatWouldBreakTheDraftsLimitsAreRefusedBeforeTheyAreShown) {
    AiCardsProject project;
    // With 79 sources there is room for one more. Both additions below bring two, which would make
    // 81, and each is refused as a whole instead of being filled up to 80.
    for (int i = 0; i < 79; ++i) project.sources.append(AiSourcePage{.label = QString("Dio %1").arg(i), .text = "t"});
    storeProject(project);
    open();

    picker->openAnswer = writeFile("Dva.pptx", office_samples::pptx({{"Prvi"}, {"Drugi"}}));
    click("ai-add-office");
    ASSERT_TRUE(idle());
    // The document and the scan are refused with different texts, so the two paths are checked
    // separately.
    EXPECT_TRUE(barShown("Nacrt može sadržavati najviše 80 izvora.")) << bars.join(" | ").toStdString();
    EXPECT_EQ(controller().project().sources.size(), 79);

    picker->openManyAnswer = photos(2);
    click("ai-add-pages");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(barShown("Nacrt sadrži previše sadržaja.")) << bars.join(" | ").toStdString();
    EXPECT_EQ(controller().project().sources.size(), 79) << "nothing shown that could not be saved";

    // The draft can still be saved: the next source goes in and is stored.
    pasteText("Zadnji", "Osamdeseti izvor");
    // 79 + 1 = 80 is accepted, so the limit is inclusive. It also shows that the refused additions
    // left nothing behind in the project that would block a save.
    ASSERT_TRUE(pumpUntil([&] { return stored().sources.size() == 80; }));
}

TEST_F(AiCardsPageTest, APastedNameIsCappedAtTwoHundredCharactersAndTheDraftStaysSaveable) {
    open();
    pasteText(QString(250, u'ž'), "Tekst poglavlja");
    ASSERT_TRUE(pumpUntil([&] { return stored().sources.size() == 1; }));
    // The limit counts characters, not bytes: "ž" takes two bytes in UTF-8, so a limit on bytes
    // would have cut the name to 100 of them.
    EXPECT_EQ(stored().sources[0].label, QString(200, u'ž'));

    // A blank name or text adds nothing and keeps the dialog open.
    click("ai-add-text");
    ASSERT_TRUE(pumpUntil([&] { return textDialog() != nullptr; }));
    EXPECT_EQ(textDialog()->nameField()->text(), "Ručni tekst");
    EXPECT_TRUE(textDialog()->textField()->hasFocus());
    textDialog()->textField()->setPlainText("   ");
    QTest::mouseClick(textDialog()->addButton(), Qt::LeftButton);
    // Events are pumped before the check so that a dialog about to close would have done so by
    // now.
    pumpEvents();
    ASSERT_NE(textDialog(), nullptr);
    QTest::mouseClick(textDialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return textDialog() == nullptr; }));
    EXPECT_EQ(controller().project().sources.size(), 1);
}

TEST_F(AiCardsPageTest, SavesThatFailAreReported) {
    // A library folder below a regular file: nothing can be written there.
    const QString blocked = writeFile("datoteka", "x") + "/library";
    FileLibraryRepository broken(blocked);
    open({}, &broken);
    pasteText("Ručni tekst", "Tekst");
    // The bar names the path of the library and the reason, instead of a general failure text. The
    // project keeps the source even though its save failed, so what the user typed is not lost
    // with the error.
    ASSERT_TRUE(barShown("Mapa za „" + blocked + "” ne postoji: na tom je mjestu datoteka."))
        << bars.join(" | ").toStdString();
    EXPECT_EQ(controller().project().sources.size(), 1) << "the text stays on screen";
}

// How a new source comes in: two scanned pages, or one pasted text.
enum class NewSource { Scan, Paste };
void PrintTo(NewSource source, std::ostream* os) { *os << (source == NewSource::Scan ? "Scan" : "Paste"); }

class AiNewSourceTest : public AiCardsPageTest, public ::testing::WithParamInterface<NewSource> {
protected:
    bool scan() const { return GetParam() == NewSource::Scan; }
    // Sources that addSource() brings in: two from a scan, one from a paste. The expected sizes in
    // the tests are built from it.
    qsizetype added() const { return scan() ? 2 : 1; }
    // A stored draft with `sources` texts and one draft, opened with its title cleared in the review.
    void openWithoutTitle(int sources) {
        AiCardsProject project;
        for (int i = 0; i < sources; ++i) project.sources.append(AiSourcePage{.label = QString("Dio %1").arg(i), .text = "t"});
        project.drafts = {sampleDraft("d1", "Što je stanica?", true)};
        // Stored while the title is still the default one, because a draft with a blank title is
        // refused on saving. The title is blanked afterwards, on the open page.
        storeProject(project);
        open();
        QLineEdit* title = widget<QLineEdit>("ai-review-title");
        // clear() changes the field from code, for which QLineEdit does not emit textEdited, while
        // a typed key does. The typed space therefore acts as a user's edit, and the assertion
        // confirms that the blank title has reached the project before the test goes on.
        title->clear();
        QTest::keyClicks(title, " ");
        ASSERT_EQ(controller().project().title, " ");
    }
    void addSource() {
        if (!scan()) return pasteText("Bilješke", "Ribosomi grade bjelančevine.");
        picker->openManyAnswer = photos(2);
        click("ai-add-pages");
        ASSERT_TRUE(idle());
    }
};

TEST_P(AiNewSourceTest, WithTheTitleClearedTheNewSourceStaysOnScreenAndGoesWithTheNextSave) {
    openWithoutTitle(1);
    addSource();
    ASSERT_TRUE(barShown("Upiši naslov skupa.")) << bars.join(" | ").toStdString();
    // Adding the source and saving it are separate outcomes. After a scan the screen holds 1 + 2 =
    // 3 sources and after a paste 1 + 1 = 2, while the stored draft still has 1, since the blank
    // title stops the save.
    ASSERT_EQ(controller().project().sources.size(), 1 + added()) << "the new source stays on screen";
    EXPECT_EQ(text("ai-summary"), scan() ? "Prepoznato stranica: 2 · Dodanih tekstova: 1" : "Dodanih tekstova: 2");
    EXPECT_EQ(stored().sources.size(), 1) << "the stored draft keeps its previous state";

    QLineEdit* title = widget<QLineEdit>("ai-review-title");
    title->clear();
    QTest::keyClicks(title, "Stanica");
    click("ai-review-save-later");
    ASSERT_TRUE(barShown("Nacrt je spremljen.", 4000)) << bars.join(" | ").toStdString();
    const AiCardsProject back = stored();
    // Correcting the title is enough: the next save writes the whole project, including the
    // sources whose own save was refused.
    ASSERT_EQ(back.sources.size(), 1 + added());
    EXPECT_EQ(back.sources.last().label, scan() ? "stranica-2" : "Bilješke");
    EXPECT_EQ(back.title, "Stanica");
}

TEST_P(AiNewSourceTest, ASourceBeyondEightyIsRefusedForTheLimitAlsoWithTheTitleCleared) {
    openWithoutTitle(80);
    addSource();
    // Both rules are broken here, the number of sources (82 or 81) and the blank title, and the
    // limit has to win. A blank title lets the source stay on screen because typing a title mends
    // it; no title would mend the number.
    ASSERT_TRUE(barShown("Nacrt sadrži previše sadržaja.")) << bars.join(" | ").toStdString();
    EXPECT_EQ(controller().project().sources.size(), 80) << "a source that no title could make saveable";
}

INSTANTIATE_TEST_SUITE_P(Sources, AiNewSourceTest, ::testing::Values(NewSource::Scan, NewSource::Paste));

TEST_F(AiCardsPageTest, SaveAndContinueLaterSaysWhetherTheDraftWasSaved) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Tekst"}};
    project.drafts = {sampleDraft("d1", "Što je stanica?", true)};
    storeProject(project);
    open();
    click("ai-review-save-later");
    ASSERT_TRUE(barShown("Nacrt je spremljen.", 4000)) << bars.join(" | ").toStdString();

    // The temporary companion taken by a folder: the atomic write cannot start.
    ASSERT_TRUE(QDir().mkpath(folder.file("ai_cards_draft.json.tmp")));
    click("ai-review-save-later");
    ASSERT_TRUE(barShown("„" + folder.file("ai_cards_draft.json.tmp") + "” je mapa, a ne datoteka."))
        << bars.join(" | ").toStdString();
    // Each press gives one bar: the success for 4000 ms, then the failure for the usual time.
    EXPECT_EQ(bars.size(), 2);
}

TEST_F(AiCardsPageTest, AResultReplacesTheDraftsOnlyWhenTheUserAgrees) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Tekst"}};
    project.drafts = {sampleDraft("d1", "Staro pitanje?", true), sampleDraft("d2", "Drugo staro?", true)};
    storeProject(project);
    open();
    const ChatGptCardResult result{"Stanica", {sampleDraft("n1", "Novo?", true), sampleDraft("n2", "Novije?", true),
                                               sampleDraft("n3", "Najnovije?", true)}, {}};

    // The import waits for the user's answer, so its future stays unfinished while the question is
    // open. Declining finishes it with false and leaves both the drafts and the title as they
    // were.
    QFuture<bool> declined = controller().importChatGptResult(result);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->title(), "Zamijeniti postojeće nacrte?");
    EXPECT_EQ(question()->message(),
              "Novi prijedlozi zamijenit će pitanja u ovom nacrtu. Spremljeni skupovi se ne mijenjaju.");
    EXPECT_EQ(question()->actionButton()->text(), "Zamijeni");
    QTest::mouseClick(question()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(declined));
    EXPECT_FALSE(declined.result());
    EXPECT_EQ(controller().project().drafts.size(), 2);
    EXPECT_EQ(controller().project().title, "Novi skup iz knjige");

    QFuture<bool> accepted = controller().importChatGptResult(result);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    QTest::mouseClick(question()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(accepted));
    EXPECT_TRUE(accepted.result());
    EXPECT_EQ(controller().project().drafts.size(), 3);
    EXPECT_EQ(widget<QLineEdit>("ai-review-title")->text(), "Stanica") << "the title field starts again";
    EXPECT_EQ(text("ai-message"), "Sve nove kartice su označene. Pregledaj pitanja i citate prije spremanja.");
    // Read without polling: an accepted import finishes its future after the draft has been
    // stored.
    EXPECT_EQ(stored().drafts.size(), 3);
    EXPECT_EQ(stored().title, "Stanica");

    // A blank title stops a result before anything changes.
    widget<QLineEdit>("ai-review-title")->clear();
    QTest::keyClicks(widget<QLineEdit>("ai-review-title"), " ");
    // The question still comes first, and the blank title is found only after the user has agreed.
    // The failure then travels in the future as a FormatError, which waitForFinished() throws
    // again.
    QFuture<bool> blank = controller().importChatGptResult(result);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    QTest::mouseClick(question()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(blank));
    try {
        blank.waitForFinished();
        ADD_FAILURE() << "no failure";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Upiši naslov skupa.");
    }
    EXPECT_EQ(controller().project().drafts[0].id, "n1");
}

class AiReviewTest : public AiCardsPageTest {
protected:
    void openWithDrafts(int count, int approved) {
        // The categories are needed twice: the page fills its list from the organization passed to
        // open(), while saving a deck checks the choice against the stored one. Tests that change
        // only the stored one rely on this difference.
        store->saveOrganization(tree()).waitForFinished();
        AiCardsProject project;
        project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Tekst"}};
        // The first drafts are the approved ones: with a count of 5 and 2 approved, d0 and d1 are
        // approved and d2 to d4 are not. Ids count from 0 and the questions from 1.
        for (int i = 0; i < count; ++i)
            project.drafts.append(sampleDraft(QString("d%1").arg(i), QString("Pitanje %1?").arg(i + 1), i < approved));
        storeProject(project);
        open(tree());
        // Until the cards stand as the learner sees them: a card whose layout is still to come is
        // 0 px high, and a click at the middle of its delete button then lands outside it.
        ASSERT_TRUE(pumpUntil([&] {
            const QList<AiDraftCard*> shown = cards();
            return shown.size() == count && std::all_of(shown.begin(), shown.end(), [](const AiDraftCard* card) {
                       return card->isVisible() && card->height() >= card->minimumSizeHint().height();
                   });
        }));
    }
    QList<AiDraftCard*> cards() const { return page->review()->cards(); }
    void chooseCategory(const QString& label) {
        // The label must include its indentation, two spaces for each level: "  Stanica" lies
        // under Biologija and "    Organeli" under Stanica. setCurrentIndex() does not emit
        // activated, which Qt keeps for choices made by the user, so it is emitted by hand.
        QComboBox* box = widget<QComboBox>("ai-review-category");
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_F(AiReviewTest, FiveDraftsTwoApprovedThenAllApprovedAndSavedIntoASubTopic) {
    openWithDrafts(5, 2);
    EXPECT_EQ(text("ai-review-count"), "2 od 5 kartica odobreno");
    ASSERT_EQ(cards().size(), 5);
    EXPECT_FALSE(shown("ai-review-hint"));

    QComboBox* box = widget<QComboBox>("ai-review-category");
    QStringList labels;
    for (int i = 0; i < box->count(); ++i) labels << box->itemText(i);
    // Fixes the order as a walk of the tree: unfiled first, then each category followed by its
    // children, sorted by position among siblings.
    EXPECT_EQ(labels, (QStringList{"Nerazvrstano", "Biologija", "  Stanica", "    Organeli", "  Biljke", "Kemija"}));
    EXPECT_EQ(box->currentText(), "Nerazvrstano");

    click("ai-review-approve-all");
    EXPECT_EQ(text("ai-review-count"), "5 od 5 kartica odobreno");
    ASSERT_TRUE(pumpUntil([&] {
        const AiCardsProject p = stored();
        return std::all_of(p.drafts.begin(), p.drafts.end(), [](const AiCardDraft& d) { return d.approved; });
    })) << "approving all saves at once";

    chooseCategory("    Organeli");
    // The keys are added to the title already in the field, which gives "Novi skup iz knjige -
    // organeli" further down.
    QTest::keyClicks(widget<QLineEdit>("ai-review-title"), " - organeli");
    pumpEvents();
    // The review from its heading down.
    scroll->verticalScrollBar()->setValue(page->review()->mapTo(page, QPoint(0, 0)).y() - 20);
    pumpEvents();
    EXPECT_EQ(page->review()->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 20) << "the picture starts at the review";
    QLineEdit* title = widget<QLineEdit>("ai-review-title");
    EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(title->mapTo(scroll->viewport(), QPoint()), title->size())))
        << "the title field in the picture";
    saveScreenshot(win->grab().toImage(), "ai-review");

    click("ai-review-save");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return saved.size() == 1; }));
    const SkribDocument& deck = saved[0];
    EXPECT_EQ(deck.title, "Novi skup iz knjige - organeli");
    EXPECT_EQ(deck.cards.size(), 5);
    EXPECT_EQ(deck.description, "Izrađeno iz 1 izvora uz pomoć umjetne inteligencije.");
    EXPECT_EQ(text("ai-message"), "Skup „Novi skup iz knjige - organeli” spremljen je u biblioteci.");
    EXPECT_FALSE(shown("ai-draft-review"));
    EXPECT_FALSE(shown("ai-summary-card")) << "a new, empty project";
    const QList<SkribDocument> library = store->list().result();
    ASSERT_EQ(library.size(), 1);
    EXPECT_EQ(library[0].id, deck.id);
    // The deck's place is kept in the organization, keyed by the deck's id, and not in the deck
    // itself. The value is the category's id, "organeli", not its indented label.
    EXPECT_EQ(store->organization().result().documentCategories.value(deck.id), "organeli");
    EXPECT_FALSE(folder.exists("ai_cards_draft.json"));
}

TEST_F(AiReviewTest, AnApprovedDraftWithoutAnswerIsNotReady) {
    openWithDrafts(1, 1);
    EXPECT_TRUE(widget<QPushButton>("ai-review-save")->isEnabled());
    // Saving needs each approved draft to be complete, while the hint depends on whether any draft
    // is approved. An approved draft without an answer therefore disables the button without
    // bringing up the hint; unticking it brings the hint.
    cards()[0]->answerField()->clear();
    EXPECT_FALSE(widget<QPushButton>("ai-review-save")->isEnabled());
    EXPECT_FALSE(shown("ai-review-hint")) << "a draft is approved";
    cards()[0]->approval()->click();
    EXPECT_TRUE(shown("ai-review-hint"));
    EXPECT_EQ(text("ai-review-count"), "0 od 1 kartice odobreno");
}

TEST_F(AiReviewTest, RemovingTheSecondOfThreeKeepsWhatWasTypedIntoTheThird) {
    openWithDrafts(3, 3);
    AiDraftCard* third = cards()[2];
    third->questionField()->setPlainText("Upisano u treću?");
    QTest::mouseClick(cards()[1]->deleteButton(), Qt::LeftButton);
    pumpEvents();
    ASSERT_EQ(cards().size(), 2);
    // The same widget has to move up from index 2 to 1. If the review rebuilt its cards from the
    // project instead, the text might survive, but the cursor and the focus in the card would be
    // lost.
    EXPECT_EQ(cards()[1], third);
    EXPECT_EQ(cards()[1]->questionField()->toPlainText(), "Upisano u treću?");
    EXPECT_EQ(controller().project().drafts[1].question, "Upisano u treću?");
    EXPECT_EQ(stored().drafts.size(), 3) << "a removal waits for the next save";
}

TEST_F(AiReviewTest, ADeletedCategoryIsFoundBeforeTheDeckIsWritten) {
    openWithDrafts(2, 2);
    chooseCategory("  Biljke");
    LibraryOrganization without = tree();
    without.categories.removeIf([](const LibraryCategory& c) { return c.id() == "biljke"; });
    // Only the stored organization loses the category; the page still offers it in its list, as
    // when it is deleted elsewhere while the review is open.
    store->saveOrganization(without).waitForFinished();

    click("ai-review-save");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(barShown("Odabrana kategorija ne postoji.")) << bars.join(" | ").toStdString();
    // The order of steps is the point: checking the category after writing would leave an unfiled
    // deck in the library, and the second attempt below would then make two.
    EXPECT_TRUE(store->list().result().isEmpty()) << "no deck written";
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(controller().project().drafts.size(), 2);

    // Saving again unfiled makes the one deck.
    chooseCategory("Nerazvrstano");
    click("ai-review-save");
    ASSERT_TRUE(pumpUntil([&] { return saved.size() == 1; }));
    EXPECT_EQ(store->list().result().size(), 1);
}

TEST_F(AiReviewTest, AFilingThatFailsAfterTheWriteKeepsTheDeckAndSaysSo) {
    openWithDrafts(2, 2);
    chooseCategory("  Stanica");
    // The index cannot be written any more, while the deck file can.
    ASSERT_TRUE(QDir().mkpath(folder.file("library_index.json.tmp")));
    click("ai-review-save");
    // The deck is reported as saved although the filing failed, because it does exist in the
    // library.
    ASSERT_TRUE(pumpUntil([&] { return saved.size() == 1; }));
    EXPECT_TRUE(barShown("Skup „Novi skup iz knjige” spremljen je u biblioteci, ali nije razvrstan: odabranu "
                         "kategoriju nije moguće spremiti."))
        << bars.join(" | ").toStdString();
    EXPECT_EQ(store->list().result().size(), 1);
    EXPECT_FALSE(shown("ai-draft-review")) << "the draft is done with: no second deck from a retry";
    EXPECT_FALSE(folder.exists("ai_cards_draft.json"));
}

TEST_F(AiReviewTest, ChangingTheProviderReplacesThePanelAndChangingTheWayKeepsIt) {
    openWithDrafts(1, 1);
    QComboBox* mode = widget<QComboBox>("ai-mode");
    EXPECT_EQ(mode->currentText(), "ChatGPT - povezani račun");
    AiGenerationPanel* chatGpt = page->panel();
    ASSERT_NE(chatGpt, nullptr);
    // The QPointer turns null when the panel is deleted, which the plain pointer cannot show.
    // Entries 0 and 1 of the list share one panel that changes its title, while entry 3 needs a
    // new one.
    QPointer<AiGenerationPanel> watch(chatGpt);
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(page->panel(), chatGpt) << "manual and connected ChatGPT share one panel";
    EXPECT_EQ(widget<QLabel>("ai-panel-title")->text(), "ChatGPT uz ručni prijenos");
    mode->setCurrentIndex(3);
    emit mode->activated(3);
    pumpEvents();
    EXPECT_TRUE(watch.isNull()) << "a Gemini mode starts a fresh panel";
    EXPECT_EQ(widget<QLabel>("ai-panel-title")->text(), "Generiranje Google računom");
    ASSERT_TRUE(pumpUntil([&] { return stored().generationMode == "gemini_connected"; }));
}

TEST_F(AiReviewTest, DiscardingAsksThenStartsAnEmptyProject) {
    openWithDrafts(2, 1);
    click("ai-discard");
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->title(), "Obrisati nacrt izrade kartica?");
    EXPECT_EQ(question()->message(), "Izvorne stranice i pripremljena pitanja bit će uklonjeni.");
    QTest::mouseClick(question()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return controller().project().sources.isEmpty(); }));
    // Agreeing clears the project and removes the stored draft file, so opening the page again
    // would not bring the discarded draft back.
    EXPECT_FALSE(shown("ai-discard"));
    EXPECT_FALSE(folder.exists("ai_cards_draft.json"));
}

// A save of the review pressed with the title cleared: by a click, or by Space on the focused button.
struct TitleSaveCase {
    const char* name;
    const char* button;
    bool byKey;
    // The expected refusal differs by button: saving the deck mentions the limit of 200
    // characters, while saving for later just asks for a title.
    QString bar;
};
void PrintTo(const TitleSaveCase& c, std::ostream* os) { *os << c.name; }

// Input as the window system gives it, to the shown window.
class AiReviewInputTest : public AiReviewTest {
protected:
    QWindow* handle() const { return win->windowHandle(); }
    void clickAt(QWidget* w) {
        // The event goes to the native window, so Qt itself finds the widget at that point and
        // moves the focus, as for a real click. A widget outside the viewport would not get it,
        // which is why callers scroll to it first.
        QTest::mouseClick(handle(), Qt::LeftButton, {}, w->mapTo(win.get(), w->rect().center()));
        pumpEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(handle(), k, modifiers);
        pumpEvents();
    }
    bool inView(const QWidget* w) const {
        const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        // The whole widget has to lie within the viewport; one that is partly cut off does not
        // count.
        return scroll->viewport()->rect().contains(at);
    }
    static std::string nameOf(const QWidget* w) {
        if (!w) return "(none)";
        return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString();
    }
};

class AiTitleFocusTest : public AiReviewInputTest, public ::testing::WithParamInterface<TitleSaveCase> {};

TEST_P(AiTitleFocusTest, ASaveRefusedForTheTitleLeavesTheFocusInTheTitleFieldInView) {
    const TitleSaveCase& c = GetParam();
    // Five cards make the page taller than the window, so the title and the save buttons cannot be
    // seen together. The test depends on that and asserts it before saving.
    openWithDrafts(5, 5);
    auto* title = widget<QLineEdit>(QStringLiteral("ai-review-title"));
    pumpEvents();
    scroll->ensureWidgetVisible(title);
    pumpEvents();
    ASSERT_TRUE(inView(title)) << scroll->verticalScrollBar()->value() << " of " << scroll->verticalScrollBar()->maximum();
    clickAt(title);
    ASSERT_EQ(QApplication::focusWidget(), title);
    // Selecting all and deleting leaves an empty title, entered by real keys, unlike the single
    // space used in other tests.
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    ASSERT_EQ(controller().project().title, "");

    QPushButton* save = widget<QPushButton>(c.button);
    scroll->ensureWidgetVisible(save);
    pumpEvents();
    ASSERT_FALSE(inView(title)) << "the title lies above the view";
    if (c.byKey) {
        save->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
    } else {
        clickAt(save);
    }
    ASSERT_TRUE(barShown(c.bar)) << bars.join(" | ").toStdString();
    pumpEvents();
    // The refusal has to both move the focus to the title and scroll it into view. The focus alone
    // would leave the user typing into a field that cannot be seen.
    EXPECT_EQ(QApplication::focusWidget(), title) << nameOf(QApplication::focusWidget());
    EXPECT_TRUE(inView(title));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(stored().title, "Novi skup iz knjige");

    // Typed straight away, the new title goes into the project.
    for (const char ch : std::string("Stanica")) QTest::keyClick(handle(), ch);
    pumpEvents();
    // The letters were sent to the window, not to the field, so they arrive here only if the field
    // really has the keyboard focus.
    EXPECT_EQ(controller().project().title, "Stanica");
}

INSTANTIATE_TEST_SUITE_P(
    Saves, AiTitleFocusTest,
    ::testing::Values(TitleSaveCase{"DeckByClick", "ai-review-save", false, "Upiši naslov (najviše 200 znakova)."},
                      TitleSaveCase{"DeckBySpace", "ai-review-save", true, "Upiši naslov (najviše 200 znakova)."},
                      TitleSaveCase{"LaterByClick", "ai-review-save-later", false, "Upiši naslov skupa."}),
    [](const ::testing::TestParamInfo<TitleSaveCase>& info) { return std::string(info.param.name); });

TEST_F(AiReviewInputTest, AFailedDeckSaveGivesTheFocusBackToItsButton) {
    openWithDrafts(5, 5);
    chooseCategory("  Biljke");
    LibraryOrganization without = tree();
    without.categories.removeIf([](const LibraryCategory& c) { return c.id() == "biljke"; });
    store->saveOrganization(without).waitForFinished();

    QPushButton* save = widget<QPushButton>("ai-review-save");
    pumpEvents();
    scroll->ensureWidgetVisible(save);
    pumpEvents();
    // Taken before the click, so that any scrolling caused by the save shows up as a difference at
    // the end.
    const int at = scroll->verticalScrollBar()->value();
    clickAt(save);
    ASSERT_TRUE(barShown("Odabrana kategorija ne postoji.")) << bars.join(" | ").toStdString();
    ASSERT_TRUE(idle());
    pumpEvents();
    // Controls are disabled while the page is busy, and Qt takes the focus away from a widget that
    // is disabled. The button has to get it back once the save has failed, without the page
    // jumping.
    EXPECT_EQ(QApplication::focusWidget(), save) << nameOf(QApplication::focusWidget());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), at) << "the page stays where it was";
}

// Like the host's window: a close that goes through destroys the application, page and all,
// before close() returns.
class TearingDownWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        // The children are deleted inside close(), so code that runs after a successful close
        // finds no page. A close that the page holds back does not get this far. The window object
        // itself stays, owned by the fixture.
        QWidget::closeEvent(event);
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }
};

// The edited text must equal the stored one plus the " Objasni." typed in openEdited(); change
// them together.
const QString kStoredQuestion = "Što je stanica?";
const QString kEditedQuestion = "Što je stanica? Objasni.";

// The one draft's question edited and not yet saved, in a window that tears down as it closes.
class AiLeaveTest : public AiCardsPageTest {
protected:
    // Becomes null when the page is destroyed. After a close that went through, the plain page and
    // scroll pointers are dangling, so tests ask this one and read results from the store.
    QPointer<AiCardsPage> alive;

    // The stored draft with one source and one draft, opened in the window.
    void openStored() {
        auto host = std::make_unique<TearingDownWindow>();
        host->resize(1280, 720);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Handed over before open(), which makes a window of its own only if there is none yet.
        win = std::move(host);
        AiCardsProject project;
        project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Tekst"}};
        project.drafts = {sampleDraft("d1", kStoredQuestion, true)};
        storeProject(project);
        open();
        alive = page;
    }
    void openEdited() {
        openStored();
        QPlainTextEdit* field = questionField();
        // Without this the typing would start at the beginning of the text, in front of the stored
        // question.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, " Objasni.");
        ASSERT_EQ(controller().project().drafts[0].question, kEditedQuestion);
    }
    QPlainTextEdit* questionField() const { return page->review()->cards()[0]->questionField(); }
    // The open question's button with that text, if a question is open.
    static QPushButton* answer(const QString& label) {
        // Looks only in the topmost overlay and compares the whole label, so a button with the
        // same text on the page is not taken by mistake. Null doubles as "no question yet", which
        // lets closeIsAsked() poll it.
        ModalOverlay* open = ModalOverlay::topmost();
        if (!open) return nullptr;
        for (QPushButton* b : open->findChildren<QPushButton*>())
            if (b->text() == label) return b;
        return nullptr;
    }
    // Closes the window and waits for the question; false when the window closed (or no question came).
    bool closeIsAsked() {
        // close() returns true when the window went away. When it is held back, the question may
        // appear after close() has returned, so its cancel button is waited for.
        if (win->close()) return false;
        return pumpUntil([] { return answer("Odustani") != nullptr; });
    }
    // Both are needed: a hidden window alone would not show that the page had been destroyed.
    bool closed() { return pumpUntil([&] { return alive.isNull() && !win->isVisible(); }); }
};

struct LeaveCase {
    const char* choice;  // the button pressed, or "Escape"
    bool closes;
    QString storedQuestion;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.choice; }

class AiLeaveChoiceTest : public AiLeaveTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(AiLeaveChoiceTest, ClosingWithAnEditedQuestionAsksFirst) {
    openEdited();
    ASSERT_TRUE(closeIsAsked()) << "the edited question would go without a word";
    ConfirmDialog* question = qobject_cast<ConfirmDialog*>(ModalOverlay::topmost());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Odbaciti promjene?");
    EXPECT_EQ(question->message(), "Promjene od posljednjeg spremanja neće biti sačuvane.");
    for (const char* label : {"Odustani", "Odbaci", "Spremi i nastavi kasnije"}) ASSERT_NE(answer(label), nullptr) << label;
    // Left to right in one row: the way back, the loss, then the safe action.
    EXPECT_LT(answer("Odustani")->x(), answer("Odbaci")->x());
    EXPECT_LT(answer("Odbaci")->x(), answer("Spremi i nastavi kasnije")->x());
    EXPECT_EQ(answer("Odbaci")->y(), answer("Spremi i nastavi kasnije")->y());
    EXPECT_TRUE(win->isVisible());

    const LeaveCase& c = GetParam();
    // Escape goes to the dialog and is expected to act like "Odustani": the window stays and the
    // edit is kept.
    if (QString(c.choice) == "Escape") QTest::keyClick(question, Qt::Key_Escape);
    else QTest::mouseClick(answer(c.choice), Qt::LeftButton);

    if (c.closes) {
        ASSERT_TRUE(closed());
    } else {
        ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() == nullptr; }));
        pumpEvents();
        ASSERT_FALSE(alive.isNull());
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(questionField()->toPlainText(), kEditedQuestion);
        // Backing out must not mark the edit as dealt with, so the next attempt to close asks
        // again.
        ASSERT_TRUE(closeIsAsked()) << "still unsaved, so asked again";
    }
    // Reads the disk in all cases, as the page may be gone. Only saving changes the stored
    // question; discarding closes the window with the old one still stored, and backing out writes
    // nothing.
    EXPECT_EQ(stored().drafts[0].question, c.storedQuestion);
}

INSTANTIATE_TEST_SUITE_P(Choices, AiLeaveChoiceTest,
                         ::testing::Values(LeaveCase{"Odbaci", true, kStoredQuestion},
                                           LeaveCase{"Spremi i nastavi kasnije", true, kEditedQuestion},
                                           LeaveCase{"Odustani", false, kStoredQuestion},
                                           LeaveCase{"Escape", false, kStoredQuestion}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             // gtest names cannot hold spaces, so the first word serves: "Spremi i
                             // nastavi kasnije" becomes "Spremi". The first words of the choices
                             // must therefore stay different.
                             return std::string(QString(info.param.choice).section(' ', 0, 0).toStdString());
                         });

// A setting of the generation panel changed, with its save made to fail or not.
struct SettingCase {
    const char* name;
    const char* combo;
    const char* entry;
    bool saveFails;
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class AiLeaveSettingTest : public AiLeaveTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(AiLeaveSettingTest, ASettingWhoseSaveFailedIsAskedAboutOnLeaving) {
    const SettingCase& c = GetParam();
    openStored();
    // The temporary companion taken by a folder: the atomic write cannot start.
    if (c.saveFails) {
        ASSERT_TRUE(QDir().mkpath(folder.file("ai_cards_draft.json.tmp")));
    }
    QComboBox* box = widget<QComboBox>(c.combo);
    const int index = box->findText(c.entry);
    ASSERT_GE(index, 0) << c.entry;
    // The same two steps as in chooseCategory(): the index is set from code, then the signal of a
    // user's choice is emitted by hand.
    box->setCurrentIndex(index);
    emit box->activated(index);
    // The save starts with the choice itself, without a button. Its failure is shown in the
    // panel's own error line, so the wait compares that line with what the case expects.
    ASSERT_TRUE(pumpUntil([&] { return !controller().isBusy() && shown("ai-panel-error") == c.saveFails; }));
    if (c.saveFails) {
        EXPECT_EQ(text("ai-panel-error"),
                  "„" + folder.file("ai_cards_draft.json.tmp") + "” je mapa, a ne datoteka.");
    }
    // A copy, because the controller goes with the page when the window closes and the stored
    // values are compared after that.
    const AiCardsProject shownProject = controller().project();

    if (!c.saveFails) {
        EXPECT_TRUE(win->close()) << "saved: nothing to ask";
        ASSERT_TRUE(closed());
        EXPECT_EQ(stored().coverage, shownProject.coverage);
        EXPECT_EQ(stored().targetCardCount, shownProject.targetCardCount);
        return;
    }
    ASSERT_TRUE(closeIsAsked()) << "the setting would go without a word";
    QTest::mouseClick(answer("Odustani"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() == nullptr; }));
    pumpEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(controller().project().coverage, shownProject.coverage) << "kept on screen";

    // Saved once the disk lets it: then the window closes with the setting stored.
    ASSERT_TRUE(QDir(folder.file("ai_cards_draft.json.tmp")).removeRecursively());
    // Removing the folder does not save anything by itself. The setting is still unsaved, so the
    // question comes again, and this time its save can succeed.
    ASSERT_TRUE(closeIsAsked());
    QTest::mouseClick(answer("Spremi i nastavi kasnije"), Qt::LeftButton);
    ASSERT_TRUE(closed());
    // Both settings are compared in each case, so the one that was not touched is checked for
    // staying unchanged too.
    EXPECT_EQ(stored().coverage, shownProject.coverage);
    EXPECT_EQ(stored().targetCardCount, shownProject.targetCardCount);
}

INSTANTIATE_TEST_SUITE_P(Settings, AiLeaveSettingTest,
                         ::testing::Values(SettingCase{"CoverageSaveFails", "ai-coverage", "Detaljno", true},
                                           SettingCase{"MaximumSaveFails", "ai-maximum", "25", true},
                                           SettingCase{"CoverageSaved", "ai-coverage", "Osnovno", false}),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(AiLeaveTest, OnceTheEditsAreSavedTheWindowClosesWithoutAQuestion) {
    openEdited();
    click("ai-review-save-later");
    ASSERT_TRUE(barShown("Nacrt je spremljen.", 4000)) << bars.join(" | ").toStdString();
    // close() returning true shows that no question held the window back: the save for later
    // cleared the unsaved state.
    EXPECT_TRUE(win->close());
    ASSERT_TRUE(closed());
    EXPECT_EQ(stored().drafts[0].question, kEditedQuestion);
}

TEST_F(AiLeaveTest, ASaveThatFailsKeepsTheWindowAndSaysWhy) {
    openEdited();
    QLineEdit* title = widget<QLineEdit>("ai-review-title");
    title->clear();
    QTest::keyClicks(title, " ");
    // Two changes are unsaved here, the question and a blank title. The title makes the save
    // chosen in the dialog fail, so the window must stay open or the edited question would be
    // lost.
    ASSERT_TRUE(closeIsAsked());
    QTest::mouseClick(answer("Spremi i nastavi kasnije"), Qt::LeftButton);
    ASSERT_TRUE(barShown("Upiši naslov skupa.")) << bars.join(" | ").toStdString();
    pumpEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), title) << "where the title is mended";
    EXPECT_EQ(stored().drafts[0].question, kStoredQuestion);

    // The failed save leaves the changes unsaved, so closing asks again, and discarding works even
    // though the title is still blank.
    ASSERT_TRUE(closeIsAsked());
    QTest::mouseClick(answer("Odbaci"), Qt::LeftButton);
    ASSERT_TRUE(closed());
}

}  // namespace
