/*
 * Starts the whole application root over a temporary support folder and follows what it puts on
 * the page stack. A launch goes from the splash through the load step to either the storage
 * failure view, which can retry, or the introduction gate, which leads to the home screen. Fakes
 * stand in for the desktop integration and the file picker, while the files on disk are real.
 * Several tests therefore check what a run wrote, or start a second run on the same folder.
 */
#include "ui/home/home_test_support.h"

#include "support/screenshot.h"

#include "data/store/file_library_repository.h"
#include "ui/bootstrap/bootstrap.h"
#include "ui/home/home.h"
#include "ui/introduction/introduction_gate.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/launch_splash.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/storage_failure_view.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLocale>
#include <QSemaphore>
#include <QVBoxLayout>

#include <atomic>

namespace {

// The marker text tells a file that cannot be opened from one that exists but is empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class BootstrapTest : public UiTest {
protected:
    QTemporaryDir support;
    FakeHost host;
    std::shared_ptr<HeldPicker> picker = std::make_shared<HeldPicker>();
    OutsideFiles files;
    std::unique_ptr<QWidget> win;
    Bootstrap* root = nullptr;

    // Open overlays are dismissed first, from the top down, because they stand over the window
    // that is destroyed next. The window in turn goes before the fakes and folders its services
    // point to.
    void TearDown() override {
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    Bootstrap::Services services(Bootstrap::SupportFolder folder = {}) {
        Bootstrap::Services s;
        const QString path = support.path();
        // The folder lookup runs off the UI thread, so the default one carries its own copy of the
        // path instead of reaching into the fixture.
        s.supportFolder = folder ? folder : [path] { return path; };
        s.home.integration = &host.integration;
        s.home.picker = picker;
        s.home.temporaryDirectory = [this] { return files.dir.path(); };
        return s;
    }

    void start(Bootstrap::Services s, std::optional<QString> openPath = std::nullopt, int w = 1280, int h = 720) {
        win = window(w, h);
        auto* layout = new QVBoxLayout(win.get());
        // Without margins the root fills the window to its edges, which the pixel check in the
        // picture test relies on.
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Bootstrap(std::move(openPath), std::move(s), win.get());
        layout->addWidget(root);
        root->show();
    }

    QWidget* rootPage() const { return root->pageStack()->root(); }
    IntroductionScreen* introduction() const {
        IntroductionGate* gate = root->gate();
        return gate ? gate->introduction() : nullptr;
    }
    // Null both before the gate exists and while the gate's child is something other than the home
    // screen, so it can be polled from the start.
    Home* home() const {
        IntroductionGate* gate = root->gate();
        return gate ? qobject_cast<Home*>(gate->child()) : nullptr;
    }
    // Visible isn't enough: the library must also have finished its read before a test counts
    // documents.
    bool homeLoaded() {
        return pumpUntil([&] { return home() && home()->isVisible() && !home()->library().isBusy(); });
    }
};

TEST_F(BootstrapTest, StorageFailureViewRetriesTheWholeLoadStep) {
    // Atomic because the lookup counts on a worker thread while the test reads the value here.
    std::atomic<int> lookups{0};
    // An empty path stands for storage that cannot be found: lookups 1 and 2 fail, and the third
    // gives the real folder.
    start(services([&] { return ++lookups <= 2 ? QString() : support.path(); }));
    EXPECT_NE(qobject_cast<LaunchSplash*>(rootPage()), nullptr) << "the splash while the first attempt runs";

    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<StorageFailureView*>(rootPage()) != nullptr; }));
    auto* view = qobject_cast<StorageFailureView*>(rootPage());
    EXPECT_EQ(find<QLabel>(view, "storage-failure-text")->text(), "Lokalna pohrana nije dostupna.");
    EXPECT_EQ(view->retryButton()->text(), "Pokušaj ponovno");

    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return lookups == 2; }));
    // The count goes up before the failed attempt has reported back, so its result still needs
    // events to be processed.
    pumpEvents();
    EXPECT_EQ(rootPage(), view) << "a failed retry leaves the same view";
    // The mascot file appears once a load step succeeds, so its absence here shows that the failed
    // attempts wrote nothing to the folder.
    EXPECT_FALSE(QFile::exists(support.filePath("mascot_selection.json")));

    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return root->gate() != nullptr; }));
    EXPECT_EQ(root->attempts(), 3);
    EXPECT_TRUE(QFile::exists(support.filePath("mascot_selection.json")));
    EXPECT_EQ(root->repository()->directory(), support.filePath("library"));
}

TEST_F(BootstrapTest, OnlyTheNewestAttemptIsShown) {
    // The first attempt fails; the second hangs until released and then fails; the third succeeds.
    std::atomic<int> lookups{0};
    // Starts with no permits, so the second lookup blocks in acquire until the test releases it.
    QSemaphore release;
    start(services([&] {
        // Taken once per call, so an attempt keeps its own number even while another one runs
        // beside it.
        const int n = ++lookups;
        if (n == 2) release.acquire();
        return n == 3 ? support.path() : QString();
    }));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<StorageFailureView*>(rootPage()) != nullptr; }));
    auto* view = qobject_cast<StorageFailureView*>(rootPage());
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return lookups == 2; }));
    EXPECT_TRUE(view->retryButton()->isEnabled()) << "the view stays usable while a retry runs";
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return root->gate() != nullptr; }));

    release.release();  // the superseded attempt fails now: ignored
    // An ignored result leaves nothing to wait for, so a fixed pause gives the old attempt time to
    // fail and report.
    QTest::qWait(50);
    pumpEvents();
    EXPECT_NE(root->gate(), nullptr);
    EXPECT_EQ(qobject_cast<StorageFailureView*>(rootPage()), nullptr);
}

TEST_F(BootstrapTest, FirstRunShowsTheIntroductionThenHomeAndTheNextRunHomeAtOnce) {
    start(services());
    ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr; }));
    EXPECT_EQ(home(), nullptr) << "no home screen exists while the introduction is shown";
    EXPECT_EQ(find<QLabel>(introduction(), "introduction-page-number")->text(), "1 od 5");

    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    ASSERT_TRUE(homeLoaded());
    EXPECT_EQ(contents(support.filePath("introduction.json")), R"({"introductionVersion":1})");
    EXPECT_TRUE(home()->isWide());

    // Destroying the window and starting again on the same support folder plays the part of the
    // next launch.
    win.reset();
    pumpEvents();
    start(services());
    ASSERT_TRUE(homeLoaded());
    EXPECT_FALSE(root->gate()->isFinished()) << "shown because it was seen, not completed now";
}

bool showsText(QWidget* page, const QString& text) {
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) return true;
    return false;
}

bool showsDeck(QWidget* page, const QString& title) {
    for (const ElidedText* shown : page->findChildren<ElidedText*>("deck-title"))
        if (shown->isVisible() && shown->text() == title) return true;
    return false;
}

// The library is read from the moment the store exists, while the introduction flag is asked: the
// home screen shown at once shows that read, with every deck; one shown only after the
// introduction reads the library again.
TEST_F(BootstrapTest, TheHomeScreenShowsTheLibraryAsItIsWhenItIsShown) {
    // A second repository on the folder the application will use. Waiting for the save puts the
    // deck on disk before the start.
    FileLibraryRepository store(support.filePath("library"));
    store.save(deck("deck-a", "Prvi skup")).waitForFinished();
    start(services());
    ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr; }));
    // Written behind the running application, after its early read may have finished, so a count
    // of 2 below needs a fresh read.
    store.save(deck("deck-b", "Drugi skup")).waitForFinished();
    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    ASSERT_TRUE(homeLoaded());
    EXPECT_EQ(home()->library().documents().size(), 2);

    win.reset();
    pumpEvents();
    start(services());
    ASSERT_TRUE(homeLoaded());
    ASSERT_TRUE(pumpUntil([&] { return showsDeck(home(), "Prvi skup") && showsDeck(home(), "Drugi skup"); }));
    EXPECT_TRUE(showsText(home(), "Moji skupovi kartica"));
    EXPECT_TRUE(showsText(home(), "Mali koraci,"));
}

TEST_F(BootstrapTest, TheBackActionOnTheFirstRunIntroductionCompletesIt) {
    start(services());
    ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr && introduction()->isVisible(); }));
    // Sent to the focused widget, so it also checks that the introduction has taken the focus by
    // itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(homeLoaded());
    EXPECT_EQ(contents(support.filePath("introduction.json")), R"({"introductionVersion":1})");
}

TEST_F(BootstrapTest, AFailedMarkStillLeadsHomeWithANotice) {
    // The flag's companion file is a folder, so the write cannot start.
    QDir(support.path()).mkpath("introduction.json.tmp/x");
    start(services());
    // Has to be listening before the skip, since the notice is shown while the home screen comes
    // up.
    BarLog bars(win.get());
    ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr; }));
    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    ASSERT_TRUE(homeLoaded());
    ASSERT_TRUE(pumpUntil([&] { return !bars.shown.isEmpty(); }));
    const QString notice = QStringLiteral(
        "Uvod nije moguće označiti kao pregledan. Možeš nastaviti, ali pri sljedećem pokretanju možda će se "
        "ponovno prikazati.");
    EXPECT_EQ(bars.shown.first(), std::make_pair(notice, 4000));
    EXPECT_EQ(contents(support.filePath("introduction.json")), "<missing>");
}

TEST_F(BootstrapTest, AStartUpFileWaitsForTheIntroductionAndTheFirstLoad) {
    const QString path = files.deck("start.skribbet", "deck-s", "Iz naredbenog retka");
    start(services(), path);
    ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr; }));
    // That no question appears cannot be waited for, so the test gives a wrong early one 30 ms to
    // show itself.
    QTest::qWait(30);
    EXPECT_EQ(openQuestion(), nullptr);
    QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
    ASSERT_TRUE(waitForQuestion("Uvesti skup?"));
    EXPECT_TRUE(openQuestion()->message().contains("Iz naredbenog retka"));
    QTest::mouseClick(openQuestion()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return home()->library().documents().size() == 1 && !home()->library().isBusy(); }));
}

TEST_F(BootstrapTest, TheEntryPicksTheFileAndSpeaksCroatian) {
    win = window();
    // The path has a letter outside ASCII, so the check below also covers its way through the
    // arguments unchanged.
    Bootstrap* started = startApplication({"--open", "/tmp/područje.skribbetpack"}, win.get(), services());
    EXPECT_EQ(started->openPath(), std::optional<QString>("/tmp/područje.skribbetpack"));
    EXPECT_EQ(started->windowTitle(), "Veltrimo");
    EXPECT_EQ(QLocale().name(), "hr_HR");
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    // The label comes from Qt's own standard button, so it shows that Qt's texts are translated
    // too. The ampersand marking the shortcut key is removed because its place may vary.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Odustani");
    EXPECT_EQ(startApplication({"a.txt"}, win.get(), services())->openPath(), std::nullopt);
}

TEST_F(BootstrapTest, TheDefaultSupportFolderIsPerUserUnderTheCompanyName) {
    const QString folder = Bootstrap::defaultSupportFolder();
    EXPECT_TRUE(folder.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/")) << folder.toStdString();
    // The company name is a macro joined to the literal at compile time, so the expected path
    // follows the build's setting.
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/" SKRIB_COMPANY_NAME "/skribbets"))) << folder.toStdString();
}

// The first start wide and narrow, with a picture of the home screen for a person to look at (the
// introduction's own test keeps the pictures of the introduction).
TEST_F(BootstrapTest, KeepsPicturesOfTheFirstStart) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1280, 720}, Size{800, 600}}) {
        // A new folder for each size, because the flag written by the first round would skip the
        // introduction in the second.
        QTemporaryDir folder;
        const QString path = folder.path();
        start(services([path] { return path; }), std::nullopt, size.w, size.h);
        ASSERT_TRUE(pumpUntil([&] { return introduction() != nullptr && introduction()->isVisible(); }));
        QTest::qWait(50);
        EXPECT_EQ(win->grab().toImage().size(), QSize(size.w, size.h));

        QTest::mouseClick(find<QPushButton>(introduction(), "introduction-skip"), Qt::LeftButton);
        ASSERT_TRUE(homeLoaded());
        QTest::qWait(50);
        const QImage shot = win->grab().toImage();
        EXPECT_TRUE(saveScreenshot(shot, QStringLiteral("home")));
        // Wide: the sidebar's blue at the left edge; narrow: the white app bar on top.
        const QRgb corner = shot.pixel(2, shot.height() / 2);
        // Compares two truths, so it checks both ways: at 1280 the pixel must be the sidebar's
        // blue, and at 800 it must not be.
        EXPECT_EQ(corner == 0xFF087CB8u, size.w >= 1000);
        // The window goes before this round's temporary folder, which is deleted at the end of the
        // loop body.
        win.reset();
        pumpEvents();
    }
}

}  // namespace
