#include "support/child_processes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The keyring store against a real secret service: gnome-keyring in a session bus that the test
// starts (dbus-run-session), so neither the test nor the probe ever reaches the user's keyring.
namespace {

constexpr int kNoKeyring = 77;
const QString kSecret = "tajna-vrijednost-42";

struct ProbeRun {
    int exitCode = -1;
    QString output;
    QString errors;  // the bus's and the keyring's own talk
};

class KeyringStore : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        QDir().mkpath(home_.path() + "/run");
        ::chmod(QFile::encodeName(home_.path() + "/run").constData(), 0700);
    }
    // The keyring daemon leaves its parent to run on its own: it is found by its process group.
    void TearDown() override { EXPECT_TRUE(children_.allEnded()); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("HOME", home_.path());
        env.insert("XDG_RUNTIME_DIR", home_.path() + "/run");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_CACHE_HOME", home_.path() + "/cache");
        return env;
    }

    ProbeRun run(const QStringList& arguments) {
        // A group of its own: the bus, the keyring and the probe end with it, also after a timeout.
        GroupedProcess process;
        process.setProcessEnvironment(environment());
        process.start("dbus-run-session", arguments);
        children_.watchGroup(process.group());
        ProbeRun result;
        if (!process.waitForFinished(60000)) {
            process.endGroup();
            result.output = "(probe did not finish)";
            return result;
        }
        result.exitCode = process.exitCode();
        result.output = QString::fromUtf8(process.readAllStandardOutput());
        result.errors = QString::fromUtf8(process.readAllStandardError());
        process.endGroup();
        return result;
    }

    // Every file under the test's home whose bytes hold the secret.
    QStringList filesHoldingTheSecret() const {
        QStringList found;
        QDirIterator it(home_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kSecret.toUtf8())) found << file.fileName();
        }
        return found;
    }

    // Regular files only: the bus's socket comes and goes in the runtime folder.
    QStringList filesUnderHome() const {
        QStringList found;
        QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(home_.path()).relativeFilePath(it.next());
        return found;
    }

    QTemporaryDir home_;
    ChildProcessWatch children_;
};

}  // namespace

TEST_F(KeyringStore, StoresReadsBackAndDeletes) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup.sh installs them)";
    const ProbeRun result = run({"--", "sh", "-c",
                                 "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
                                 "exec \"$0\" \"$@\"",
                                 SKRIB_KEYRING_PROBE, "roundtrip", kSecret});
    if (result.exitCode == kNoKeyring) GTEST_SKIP() << "gnome-keyring-daemon could not start: " << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.output, "written\nread: " + kSecret + "\nafter delete: (none)\n");
}

TEST_F(KeyringStore, WithoutASecretServiceFailsAndWritesNothing) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed (scripts/setup.sh installs it)";
    // A session bus that can start no service at all, so no keyring is activated on demand.
    const QString config = home_.path() + "/session.conf";
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=" +
               QFile::encodeName(home_.path() + "/run") +
               "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    const QStringList before = filesUnderHome();
    const ProbeRun result = run({"--config-file=" + config, "--", SKRIB_KEYRING_PROBE, "write", kSecret});
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.output.startsWith("store error: Sigurna pohrana nije dostupna: ")) << result.output.toStdString();
    EXPECT_FALSE(result.output.contains(kSecret));
    EXPECT_EQ(filesUnderHome(), before) << "no plain-file fallback";
    EXPECT_TRUE(filesHoldingTheSecret().isEmpty());
}
