/*
 * Gives each test a private installation of the host program and controls its processes. SetUp()
 * lays out the folders, environment() points a child at them, and startFirstInstance() returns
 * once the instance accepts connections. run() then starts further, short-lived processes, whose
 * hand-offs the stub application logs for takenPaths() to read. TearDown() stops the first
 * instance while the temporary folder still exists.
 */
#include "host_fixture.h"

#include "support/pump_events.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>

namespace {

// Whether the process has children of its own, as /proc lists them for each of its threads.
bool hasChildren(qint64 pid) {
    // A process that has already gone has no such folder, so the loop is skipped and the answer is
    // false.
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty()) return true;
    }
    return false;
}

}  // namespace

void HostFixture::SetUp() {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir().mkpath(path("my apps/data")));
    ASSERT_TRUE(QFile::copy(SKRIB_HOST_PROGRAM, program()));
    ASSERT_TRUE(QFile::copy(SKRIB_STUB_APP, path("my apps/data/libapp.so")));
    for (const char* folder : {"home", "run", "data", "config", "decks"}) ASSERT_TRUE(QDir().mkpath(path(folder)));
    // A runtime folder must be private to its user, and mkpath() alone leaves its mode to the
    // umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path("run")).constData(), 0700), 0);
}

void HostFixture::TearDown() { stopFirstInstance(); }

QProcessEnvironment HostFixture::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that the tester's own desktop settings can't influence a result.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        env.remove(name);
    env.insert("HOME", path("home"));
    env.insert("XDG_RUNTIME_DIR", path("run"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SKRIB_STUB_LOG", path("taken.log"));
    return env;
}

void HostFixture::startFirstInstance(const QProcessEnvironment& environment) {
    first_.setProcessEnvironment(environment);
    first_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Discarded, as no test reads it; errors go to the test's own output instead.
    first_.setStandardOutputFile(QProcess::nullDevice());
    first_.start(program(), {});
    ASSERT_TRUE(first_.waitForStarted());
    ASSERT_TRUE(waitUntilReady()) << "the first instance never accepted hand-offs";
}

bool HostFixture::waitUntilReady(int timeoutMs) const {
    return pumpUntil(
        [&] {
            // A fresh socket for each attempt, closed again at the end of the attempt without
            // sending anything.
            QLocalSocket probe;
            probe.connectToServer(socketFile());
            return probe.waitForConnected(100);
        },
        timeoutMs);
}

void HostFixture::stopFirstInstance() {
    if (first_.state() == QProcess::NotRunning) return;
    // The desktop's tools that its registration runs beside the window would run on without it.
    static_cast<void>(pumpUntil([&] { return !hasChildren(first_.processId()); }));
    // Asks first and kills only after five seconds. This happens even if the wait above timed out,
    // which is why its result is ignored.
    first_.terminate();
    if (!first_.waitForFinished(5000)) {
        first_.kill();
        first_.waitForFinished();
    }
}

HostFixture::Run HostFixture::run(const QStringList& arguments, const QProcessEnvironment& environment) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the process, so the measured time includes launching it.
    clock.start();
    process.start(program(), arguments);
    Run result;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        // Still holds the defaults, so a failed start or a timeout reads as exit code -1.
        return result;
    }
    result.elapsedMs = clock.elapsed();
    result.errorOutput = process.readAllStandardError();
    // A crash also becomes -1, so it can't pass for a code the program chose.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QStringList HostFixture::takenPaths() const {
    QFile file(path("taken.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList paths = QString::fromUtf8(file.readAll()).split(u'\n');
    // The closing newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "". An
    // empty log likewise becomes an empty list.
    if (!paths.isEmpty() && paths.last().isEmpty()) paths.removeLast();
    return paths;
}

QStringList HostFixture::takenPaths(int count) const {
    // The caller compares the list, so running out of time shows as a short list.
    static_cast<void>(pumpUntil([&] { return takenPaths().size() >= count; }, 60000));
    // Returns the whole log, so surplus paths show up in the caller's comparison too.
    return takenPaths();
}
