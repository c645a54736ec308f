/*
 * Starts application libraries through AppLoader, and through Engine which also supplies the
 * messenger, and checks what the host relies on: the paths, the root view, the first frame report,
 * the refusals and the removal of the view. Most cases use stub libraries from the build folder,
 * and one starts the real application. Frames and channel messages may arrive only once events are
 * processed, so the tests pump events until a condition holds. The stub is told through
 * environment variables where to write what it received.
 */
#include "app_loader.h"
#include "core/method_channel.h"
#include "engine.h"
#include "support/pump_events.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kStubApp = QStringLiteral(SKRIB_STUB_APP);
const QString kBuildDir = QStringLiteral(SKRIB_BUILD_DIR);

TEST(AppLoader, FindsDataBesideTheProgramNotInTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is put back before the checks and
    // later tests do not run in a folder that has been deleted.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString data = AppLoader::dataFolder();
    QDir::setCurrent(before);
    EXPECT_EQ(data, QCoreApplication::applicationDirPath() + "/data");
    EXPECT_EQ(AppLoader::defaultLibraryPath(), data + "/libapp.so");
}

TEST(AppLoader, StartsTheApplicationIntoAHiddenParentAndReportsItsFirstFrame) {
    // Locals are destroyed in reverse order, so the link and the window declared here outlive the
    // loader that uses them.
    MessengerLink link;
    QWidget window;  // never shown, as the host's window until the first frame
    window.resize(320, 200);
    AppLoader loader;
    // The spy is connected before start, so a frame reported during the start would be counted
    // too.
    QSignalSpy frames(&loader, &AppLoader::firstFrameReady);
    ASSERT_TRUE(loader.start(kStubApp, {"--open", "a.skribbet"}, link.appSide(), &window))
        << loader.errorString().toStdString();
    ASSERT_NE(loader.rootView(), nullptr);
    EXPECT_EQ(loader.rootView()->parentWidget(), &window);
    EXPECT_FALSE(window.isVisible());

    ASSERT_TRUE(pumpUntil([&] { return frames.count() > 0; }));
    EXPECT_TRUE(loader.firstFrameReported());
    EXPECT_EQ(loader.rootView()->size(), window.size());
    // Asks for another frame after the first was reported. Pumping events then gives a second
    // report the chance to arrive before the count is checked.
    loader.renderFrameIfHidden();
    pumpEvents();
    EXPECT_EQ(frames.count(), 1) << "the first frame is reported once";
}

TEST(AppLoader, RefusesBrokenApplications) {
    struct Case {
        const char* name;
        QString path;
    };
    // The cases fail at different points: there is no file, the file is not a library, the library
    // lacks the entry, or its interface version differs.
    const Case cases[] = {
        {"missing file", kBuildDir + "/no_such_folder/libapp.so"},
        {"not a library", QStringLiteral(SKRIB_BUILD_DIR "/CMakeCache.txt")},
        {"no entry", kBuildDir + "/stub_app_no_entry/libapp.so"},
        {"other interface version", kBuildDir + "/stub_app_old_abi/libapp.so"},
    };
    for (const Case& c : cases) {
        MessengerLink link;
        QWidget window;
        // A loader of its own for each case means that the error text cannot be left over from the
        // case before.
        AppLoader loader;
        EXPECT_FALSE(loader.start(c.path, {}, link.appSide(), &window)) << c.name;
        EXPECT_FALSE(loader.errorString().isEmpty()) << c.name;
        EXPECT_FALSE(loader.isStarted()) << c.name;
    }
}

TEST(AppLoader, TheRealApplicationStartsItsRootAndReportsItsFrame) {
    MessengerLink link;
    QWidget window;
    AppLoader loader;
    QSignalSpy frames(&loader, &AppLoader::firstFrameReady);
    ASSERT_TRUE(loader.start(kBuildDir + "/data/libapp.so", {}, link.appSide(), &window))
        << loader.errorString().toStdString();
    QWidget* root = loader.rootView();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), "bootstrap");
    EXPECT_EQ(root->windowTitle(), "Veltrimo");
    EXPECT_EQ(root->parentWidget(), &window);
    window.resize(800, 600);
    // Unlike in the stub test, the window is shown here, so the frame comes from a visible view.
    window.show();
    EXPECT_TRUE(pumpUntil([&] { return frames.count() > 0; }));
}

// The stub is the application of the host's process tests: it must take the queued paths when
// told that some are available, and write them where the test looks.
TEST(StubApplication, TakesAnnouncedFilesAndLogsThem) {
    QTemporaryDir dir;
    const QString log = dir.filePath("open.log");
    const QString argsLog = dir.filePath("args.log");
    // Set before the engine starts the stub, which takes its log paths from these variables.
    qputenv("SKRIB_STUB_LOG", log.toUtf8());
    qputenv("SKRIB_STUB_ARGS_LOG", argsLog.toUtf8());

    Engine engine({kStubApp, {"--open", "/tmp/č.skribbet"}});
    MethodChannel host(engine.messenger(), "skribbets/windows_integration");
    int takes = 0;
    host.setMethodCallHandler([&](const MethodCall& call, const MethodResult& result) {
        // On failure this leaves only the handler, and the call then gets no result.
        ASSERT_EQ(call.method, "takeOpenFiles");
        ++takes;
        result.success(EncodableList{"/home/ana/Špilja.skribbet", "/home/ana/b.SKRIBBETPACK"});
    });
    QWidget window;
    ASSERT_TRUE(engine.start(&window)) << engine.errorString().toStdString();

    bool acknowledged = false;
    MethodResultCallbacks callbacks;
    callbacks.onSuccess = [&](const EncodableValue&) { acknowledged = true; };
    // This only announces that files are waiting. The stub answers by calling takeOpenFiles on the
    // same channel, the handler above returns the two paths, and the stub writes them to the log.
    host.invokeMethod("openFilesAvailable", {}, callbacks);
    // QFile gives size 0 for a file that does not exist yet, so this waits for both its creation
    // and its first content.
    ASSERT_TRUE(pumpUntil([&] { return QFile(log).size() > 0; }));
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(takes, 1);

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(logFile.readAll()), "/home/ana/Špilja.skribbet\n/home/ana/b.SKRIBBETPACK\n");
    QFile argsFile(argsLog);
    ASSERT_TRUE(argsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(argsFile.readAll()), "--open\n/tmp/č.skribbet\n");
    // The variables belong to the process, so they are removed and later tests do not inherit
    // paths into a deleted folder.
    qunsetenv("SKRIB_STUB_LOG");
    qunsetenv("SKRIB_STUB_ARGS_LOG");
}

TEST(Engine, DestroyingItRemovesTheApplicationsView) {
    QWidget window;
    // QPointer turns null when the widget it points to is deleted, so it can be asked after the
    // engine is gone.
    QPointer<QWidget> view;
    {
        // The inner block ends the engine while the window is still alive, so the view must be
        // deleted by the engine and not along with its parent.
        Engine engine({kStubApp, {}});
        ASSERT_TRUE(engine.start(&window));
        view = engine.view();
        ASSERT_TRUE(view);
    }
    EXPECT_TRUE(view.isNull());
}

}  // namespace
