#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

// Every suite runs on the offscreen platform with a private home and runtime folder,
// so nothing a test does reaches the real desktop or the user's files.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/skrib-test-home-XXXXXX");
    if (!home.isValid()) return 2;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    const QString runtime = home.path() + "/run";
    QDir().mkpath(runtime);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // No session bus: a file manager or portal of the desktop the tests run in must not answer them.
    // A child run that a test starts keeps what the test gave it (a bus of its own, or none).
    if (!qEnvironmentVariableIsSet("SKRIB_TEST_SESSION_BUS_SET")) {
        qputenv("SKRIB_TEST_SESSION_BUS_SET", "1");
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-bus").toUtf8());
    }
    QStandardPaths::setTestModeEnabled(false);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
