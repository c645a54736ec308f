// Without $XDG_RUNTIME_DIR the runtime folder lives in the user's cache folder, never under a
// fixed name in the shared temporary folder that another user could make first.
#include "host_fixture.h"
#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    // A path that cannot be read gives 07777, which fails the comparisons with 0700. Being lstat,
    // it reports on a link itself and not on its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// Sets or unsets environment variables for one test.
class Environment {
public:
    ~Environment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value()) qputenv(it.key().constData(), *it.value());
            else qunsetenv(it.key().constData());
        }
    }
    void set(const char* name, const std::optional<QByteArray>& value) {
        // Only the value from before the first change is kept. A test that sets HOME several times
        // still gets the original back, not one of its own values.
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }

private:
    // An empty optional means the variable was not set, which is restored by unsetting it and not
    // by an empty value.
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

// The name an older version took in the shared folder, made first by another user.
bool plantForeignFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    // Giving a folder to another user needs privileges. Without them this returns false, and the
    // callers skip their test.
    return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QString oldSharedName(const QString& temporary) {
    // For the effective user 1000 and the folder /tmp this gives /tmp/skribbets-runtime-1000.
    return temporary + QStringLiteral("/skribbets-runtime-%1").arg(::geteuid());
}

class RuntimeFolderFallback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root_.filePath("home")));
        ASSERT_TRUE(QDir().mkpath(root_.filePath("tmp")));
        // With both XDG variables gone, only HOME can lead to the cache folder. HOME and TMPDIR
        // point into the test's own folder, so the user's real folders are left alone.
        env_.set("XDG_RUNTIME_DIR", std::nullopt);
        env_.set("XDG_CACHE_HOME", std::nullopt);
        env_.set("HOME", root_.filePath("home").toUtf8());
        env_.set("TMPDIR", root_.filePath("tmp").toUtf8());
    }
    QString cacheRuntime() const { return root_.filePath("home/.cache/skribbets-runtime/skribbets"); }

    QTemporaryDir root_;
    // Declared after root_ and so destroyed before it: the variables are restored while the
    // folders they name still exist.
    Environment env_;
};

TEST_F(RuntimeFolderFallback, GoesToAPrivateFolderInTheUsersCache) {
    const std::optional<QString> folder = privateRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, cacheRuntime());
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_EQ(modeOf(QFileInfo(*folder).path()), 0700u);
    // SetUp makes only "home", so .cache is created by the call as well and must be just as
    // private as the two levels below it.
    EXPECT_EQ(modeOf(root_.filePath("home/.cache")), 0700u);
    EXPECT_TRUE(QDir(root_.filePath("tmp")).isEmpty());
}

TEST_F(RuntimeFolderFallback, TakesXdgCacheHomeFirst) {
    // This folder does not exist yet; the call has to create it too.
    env_.set("XDG_CACHE_HOME", root_.filePath("elsewhere").toUtf8());
    const std::optional<QString> folder = privateRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, root_.filePath("elsewhere/skribbets-runtime/skribbets"));
}

TEST_F(RuntimeFolderFallback, AForeignFolderUnderTheOldSharedNameIsNotUsed) {
    if (!plantForeignFolder(oldSharedName(root_.filePath("tmp")))) GTEST_SKIP() << "needs root to chown";
    const std::optional<QString> folder = privateRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, cacheRuntime());
}

// Every case must end with no folder at all, rather than with a fallback to the temporary folder.
TEST_F(RuntimeFolderFallback, NoSafeCacheFolderGivesNone) {
    struct Case {
        const char* name;
        std::function<void(const QString& home)> prepare;
    };
    const Case cases[] = {
        {"home unset", [this](const QString&) { env_.set("HOME", std::nullopt); }},
        {"relative home", [this](const QString&) { env_.set("HOME", QByteArray("home")); }},
        {"cache writable by others",
         [](const QString& home) {
             ASSERT_TRUE(QDir().mkpath(home + "/.cache"));
             // chmod ignores the umask, so the folder really is writable by everyone; the mode
             // given to a mkdir could be narrowed.
             ASSERT_EQ(::chmod(QFile::encodeName(home + "/.cache").constData(), 0777), 0);
         }},
        {"cache is a file",
         [](const QString& home) {
             QFile file(home + "/.cache");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        // Set before prepare runs, because the first two cases replace or remove HOME again. The
        // fresh folder also keeps the .cache of one case away from the next.
        env_.set("HOME", home.path().toUtf8());
        c.prepare(home.path());
        EXPECT_EQ(privateRuntimeFolder(), std::nullopt);
    }
}

// The real program, started as a user without $XDG_RUNTIME_DIR would start it.
class RuntimeFolderStart : public HostFixture {
protected:
    // Changes only the environment handed to the child process; the test's own variables stay as
    // they are.
    QProcessEnvironment withoutRuntimeDir() const {
        QProcessEnvironment env = environment();
        env.remove("XDG_RUNTIME_DIR");
        env.remove("XDG_CACHE_HOME");
        env.insert("TMPDIR", path("tmp"));
        return env;
    }
    QString cacheSocket() const {
        return path("home/.cache/skribbets-runtime/skribbets/Skribbets.Library.v1.socket");
    }
    // Connects instead of looking for the file, since a socket file can exist with nobody
    // listening. Each try waits up to 100 ms, and the whole wait up to 20 seconds.
    bool waitForSocket(const QString& socket) const {
        return QTest::qWaitFor(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(socket);
                return probe.waitForConnected(100);
            },
            20000);
    }
};

TEST_F(RuntimeFolderStart, AForeignSharedFolderNeitherBlocksTheStartNorIsUsed) {
    ASSERT_TRUE(QDir().mkpath(path("tmp")));
    // The mode of a usual shared temporary folder: everyone may create entries, and the sticky bit
    // keeps users from removing each other's.
    ASSERT_EQ(::chmod(QFile::encodeName(path("tmp")).constData(), 01777), 0);
    const QString foreign = oldSharedName(path("tmp"));
    if (!plantForeignFolder(foreign)) GTEST_SKIP() << "needs root to chown";

    first_.setProcessEnvironment(withoutRuntimeDir());
    // Only standard output is dropped; standard error is kept for the failure message below.
    first_.setStandardOutputFile(QProcess::nullDevice());
    first_.start(program(), {});
    ASSERT_TRUE(first_.waitForStarted());
    ASSERT_TRUE(waitForSocket(cacheSocket())) << first_.readAllStandardError().constData();

    // A later start finds the same window, and the foreign folder stays untouched.
    EXPECT_EQ(run({}, withoutRuntimeDir()).exitCode, 0);
    // Empty and still owned by the other user: the program neither wrote into the folder nor took
    // it over.
    EXPECT_TRUE(QDir(foreign).isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(foreign).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(RuntimeFolderStart, NoSafeFolderIsSaidOnStandardError) {
    QProcessEnvironment env = withoutRuntimeDir();
    // With HOME gone as well, no place for a private folder remains, so the start must end with
    // code 1 and a message.
    env.remove("HOME");
    env.remove("XDG_CACHE_HOME");
    const Run result = run({}, env);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errorOutput.contains("nema sigurne privatne mape")) << result.errorOutput.constData();
}

}  // namespace
