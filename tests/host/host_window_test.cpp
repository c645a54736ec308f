#include "host_window.h"
#include "platform/handoff_frame.h"
#include "platform/window_messages.h"
#include "support/pump_events.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The tag of an open-file hand-off ("SKRB"), as the peer writes it.
constexpr quint32 openFileTag = 0x534B5242;

// The main window in this process, with the stub application in place of the real one.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        qputenv("SKRIB_STUB_ARGS_LOG", dir_.filePath("arguments.log").toUtf8());
    }
    void TearDown() override { qunsetenv("SKRIB_STUB_ARGS_LOG"); }

    std::unique_ptr<HostWindow> makeWindow(const QString& library = SKRIB_STUB_APP) {
        EngineProject project;
        project.libraryPath = library;
        project.arguments = {"--open", "/home/ana/a.skribbet"};
        auto window = std::make_unique<HostWindow>(project);
        window->setHandoffSocketPath(socket());
        return window;
    }
    bool create(HostWindow& window) {
        return window.createNativeWindow(HostWindow::kTitle, HostWindow::kOrigin, HostWindow::kSize);
    }
    QString socket() const { return dir_.filePath("hand-off.socket"); }

    template <typename Event>
    qint64 send(HostWindow& window, Event* event) {
        QCoreApplication::sendEvent(&window, event);
        return event->result;
    }

    QTemporaryDir dir_;
};

TEST_F(HostWindowTest, StaysHiddenUntilTheApplicationsFirstFrame) {
    auto window = makeWindow();
    ASSERT_TRUE(create(*window));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(socket()));  // ready for hand-offs before it shows
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), "Veltrimo");
    ASSERT_EQ(window->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(window->findChildren<QLabel*>().first()->size(), window->size());  // the view fills it

    QFile arguments(dir_.filePath("arguments.log"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), "--open\n/home/ana/a.skribbet\n");  // all of them, "--open" too
}

TEST_F(HostWindowTest, WorkAfterTheFirstFrameWaitsUntilItIsOnScreen) {
    auto window = makeWindow();
    int runs = 0;
    bool onScreen = false;
    window->afterFirstFrame([&] {
        ++runs;
        onScreen = window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    });
    ASSERT_TRUE(create(*window));
    EXPECT_EQ(runs, 0) << "ran before the window was shown";
    ASSERT_TRUE(pumpUntil([&] { return runs > 0; }));
    EXPECT_TRUE(onScreen);

    // Given once the frame is on screen, work runs all the same, and the earlier work not again.
    int later = 0;
    window->afterFirstFrame([&] { ++later; });
    EXPECT_EQ(later, 0) << "run inside the call rather than queued";
    ASSERT_TRUE(pumpUntil([&] { return later > 0; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(later, 1);
}

TEST_F(HostWindowTest, AnApplicationThatCannotStartFailsTheWindow) {
    for (const QString& library : {dir_.filePath("missing/libapp.so"), QString(SKRIB_BUILD_DIR "/stub_app_old_abi/libapp.so"),
                                   QString(SKRIB_BUILD_DIR "/stub_app_no_entry/libapp.so")}) {
        auto window = makeWindow(library);
        EXPECT_FALSE(create(*window)) << library.toStdString();
        EXPECT_FALSE(QFile::exists(socket()));  // never marked ready
        EXPECT_FALSE(window->integrationReady());
    }
}

TEST_F(HostWindowTest, HandOffsReachTheShellIntegrationFirst) {
    auto window = makeWindow();
    CopyDataEvent early(openFileTag, handoff::openFilePayload("/a.skribbet"));
    EXPECT_EQ(send(*window, &early), 0);  // no integration yet: the base answers 0

    ASSERT_TRUE(create(*window));
    CopyDataEvent accepted(openFileTag, handoff::openFilePayload("/a.skribbet"));
    EXPECT_EQ(send(*window, &accepted), 1);
    CopyDataEvent otherTag(0x12345678, handoff::openFilePayload("/a.skribbet"));
    EXPECT_EQ(send(*window, &otherTag), 0);
    CopyDataEvent refused(openFileTag, handoff::openFilePayload("/a.txt"));
    EXPECT_EQ(send(*window, &refused), 0);
    RestoreWindowEvent restore;
    EXPECT_EQ(send(*window, &restore), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HostWindowTest, ClosingReleasesTheIntegrationAndTheApplication) {
    auto window = makeWindow();
    ASSERT_TRUE(create(*window));
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    window->setQuitWhenClosed(false);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QFile::exists(socket()));  // no later start finds it any more
    EXPECT_TRUE(window->findChildren<QLabel*>().isEmpty());  // the application's view is gone
    CopyDataEvent late(openFileTag, handoff::openFilePayload("/a.skribbet"));
    EXPECT_EQ(send(*window, &late), 0);
}

// ---- Where the window opens ----

// The window's place as a test process on a screen of its own reports it: frame x, y, width, height,
// the client area's width and height, the minimum width and height and the screen's available width
// and height, one line.
constexpr const char* geometryReportVariable = "SKRIB_HOST_GEOMETRY_REPORT";

TEST_F(HostWindowTest, ReportsWhereItOpensOnTheScreenItWasGiven) {
    const QString report = qEnvironmentVariable(geometryReportVariable);
    if (report.isEmpty()) GTEST_SKIP() << "run by the screen table below, on a screen of its own";
    auto window = makeWindow();
    ASSERT_TRUE(create(*window));
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    pumpEvents();
    const QRect frame = window->frameGeometry();
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QSize available = window->screen()->availableGeometry().size();
    out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                  .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                  .arg(window->width()).arg(window->height())
                  .arg(window->minimumWidth()).arg(window->minimumHeight())
                  .arg(available.width()).arg(available.height()).toUtf8());
}

std::string screenRectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

struct ScreenCase {
    const char* name;
    QRect screen;
    QRect frame;        // where the whole window, its frame included, stands
    QSize client;
    int logicalDpi = 96;  // above 96 (large text), Qt scales the window up by logicalDpi / 96
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class HostWindowScreenTest : public HostWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

// The offscreen desktop draws a frame of 2 pixels on every side.
INSTANTIATE_TEST_SUITE_P(
    Screens, HostWindowScreenTest,
    ::testing::Values(
        // Room enough: the frame at 10,10 around a client area of 1280 x 720.
        ScreenCase{"fullHd", QRect(0, 0, 1920, 1080), QRect(10, 10, 1284, 724), QSize(1280, 720)},
        // As wide and tall as the window: the frame is moved and shrunk onto the screen.
        ScreenCase{"exact1280x720", QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QSize(1276, 716)},
        // Only too narrow: the height and the 10 from the top stay.
        ScreenCase{"narrow1280x1024", QRect(0, 0, 1280, 1024), QRect(0, 10, 1280, 724), QSize(1276, 720)},
        // A screen whose origin is not 0,0 (the desktop's first screen elsewhere).
        ScreenCase{"offset", QRect(100, 50, 1024, 768), QRect(100, 50, 1024, 724), QSize(1020, 720)},
        // Smaller than the window's minimum: the minimum gives way, and the whole frame stays on it.
        ScreenCase{"belowMinimum", QRect(0, 0, 400, 500), QRect(0, 0, 400, 500), QSize(396, 496)},
        // Text at 150 % on a 1280 x 800 screen: 853 x 533 logical pixels, less tall than the minimum (the
        // frame is 2 device pixels, 1.33 logical, on every side).
        ScreenCase{"largeText1280x800", QRect(0, 0, 1280, 800), QRect(0, 0, 853, 533), QSize(851, 531), 144}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(HostWindowScreenTest, OpensWhereTheScreenHasRoomForItsFrame) {
    const ScreenCase& c = GetParam();
    const QJsonObject screen{{"name", "host-test"},  {"x", c.screen.x()},   {"y", c.screen.y()},
                             {"width", c.screen.width()}, {"height", c.screen.height()}, {"logicalDpi", c.logicalDpi},
                             {"logicalBaseDpi", 96},  {"dpr", 1}};
    const QJsonObject config{{"synchronousWindowSystemEvents", false}, {"windowFrameMargins", true},
                             {"screens", QJsonArray{screen}}};
    QFile file(dir_.filePath("screens.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(geometryReportVariable, dir_.filePath("geometry.txt"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The platform given on the command line wins over the one the test main sets.
    child.start(QCoreApplication::applicationFilePath(),
                {"-platform", "offscreen:configfile=" + file.fileName(),
                 "--gtest_filter=HostWindowTest.ReportsWhereItOpensOnTheScreenItWasGiven"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    QFile report(dir_.filePath("geometry.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << output.toStdString();
    const QList<QByteArray> n = report.readAll().split(' ');
    ASSERT_EQ(n.size(), 10);
    EXPECT_EQ(screenRectText(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())), screenRectText(c.frame));
    EXPECT_EQ(QSize(n[4].toInt(), n[5].toInt()), c.client);
    // The smallest the user can make the window still fits the screen, frame and all.
    const QSize frameExtra(n[2].toInt() - n[4].toInt(), n[3].toInt() - n[5].toInt());
    const QSize smallest = QSize(n[6].toInt(), n[7].toInt()) + frameExtra;
    const QSize available(n[8].toInt(), n[9].toInt());
    EXPECT_LE(smallest.width(), available.width());
    EXPECT_LE(smallest.height(), available.height());
    EXPECT_EQ(QSize(n[6].toInt(), n[7].toInt()), HostWindow::kMinimumSize.boundedTo(available - frameExtra));
}

// On this process's own screen (800 x 800, too small for the window): the whole frame on screen.
TEST_F(HostWindowTest, TheWholeFrameStaysOnTheScreen) {
    auto window = makeWindow();
    ASSERT_TRUE(create(*window));
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << screenRectText(window->frameGeometry()) << " on " << screenRectText(available);
    EXPECT_EQ(window->frameGeometry().width(), available.width()) << "as wide as the screen allows";
    EXPECT_EQ(window->height(), HostWindow::kSize.height()) << "tall enough: the height stays";
}

}  // namespace
