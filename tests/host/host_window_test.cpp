#include "host_window.h"
#include "platform/handoff_frame.h"
#include "platform/window_messages.h"
#include "support/pump_events.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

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
    // The frame at 10,10; the size is the client area's (the desktop adds its frame).
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    ASSERT_EQ(window->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(window->findChildren<QLabel*>().first()->size(), QSize(1280, 720));  // the view fills it

    QFile arguments(dir_.filePath("arguments.log"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), "--open\n/home/ana/a.skribbet\n");  // all of them, "--open" too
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

}  // namespace
