#include "support/child_processes.h"
#include "support/pump_events.h"
#include "support/stand_in_program.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts `name` from the PATH as the openers under test do: a plain child that Qt does not watch.
pid_t startRun(const char* name) {
    char* argv[] = {const_cast<char*>(name), const_cast<char*>("--opt"), nullptr};
    pid_t pid = 0;
    return ::posix_spawnp(&pid, name, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The exit status of `pid` once it ends, or none if it is still running after the wait.
std::optional<int> statusOf(pid_t pid, int timeoutMs = 30000) {
    int status = 0;
    if (!pumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether `pid` still runs the script at `script` (a zombie or a pid used again does not).
bool stillRuns(pid_t pid, const QString& script) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    return cmdline.readAll().split('\0').value(1) == QFile::encodeName(script);
}

struct HoldCase {
    const char* name;
    bool released;  // the test lets the run go on before the stand-in ends
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class StandInHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(StandInHold, AHeldRunEndsWhenReleasedOrWithItsStandIn) {
    const HoldCase& c = GetParam();
    ChildProcessWatch children;
    pid_t held = -1;
    {
        StandInProgram program("xdg-email");
        ASSERT_TRUE(program.isValid());
        program.exitWith(3);
        program.holdRuns();
        held = startRun("xdg-email");
        ASSERT_GT(held, 0);
        ASSERT_TRUE(pumpUntil([&] { return program.runs().size() == 1; }));
        EXPECT_EQ(statusOf(held, 300), std::nullopt) << "it waits while held";
        if (c.released) {
            program.releaseRuns();
            EXPECT_EQ(statusOf(held), 3) << "with its own status";
            // Released for good: a later run does not wait.
            const pid_t later = startRun("xdg-email");
            ASSERT_GT(later, 0);
            EXPECT_EQ(statusOf(later), 3);
        }
    }
    // Let go on or ended, whichever comes first: the test is over.
    if (!c.released) {
        EXPECT_NE(statusOf(held), std::nullopt) << "ended with its stand-in";
    }
    EXPECT_TRUE(children.allEnded());
}

INSTANTIATE_TEST_SUITE_P(Runs, StandInHold,
                         ::testing::Values(HoldCase{"Released", true}, HoldCase{"StillHeldAtTheEnd", false}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

constexpr char kDyingChild[] = "SKRIB_STAND_IN_DYING_CHILD";

// A test that dies (a crash, a sanitizer's report) runs no destructor: its held runs must end all the
// same, or they stay for ever, orphaned, holding the output pipe the test runner waits on.
TEST(StandInProgramTest, AHeldRunEndsWhenItsTestDiesWithoutCleaningUp) {
    if (qEnvironmentVariableIsSet(kDyingChild)) {
        auto* program = new StandInProgram("xdg-open");  // never deleted: the process dies first
        program->holdRuns();
        const pid_t pid = startRun("xdg-open");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pumpUntil([&] { return program->runs().size() == 1; }));
        std::printf("held run %d %s\n", int(pid), qPrintable(QStandardPaths::findExecutable("xdg-open")));
        std::fflush(stdout);
        ::_exit(0);
    }
    ChildProcessWatch children;
    QTemporaryDir scratch;  // the dying test's own folders end up here
    ASSERT_TRUE(scratch.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kDyingChild, "1");
    env.insert("TMPDIR", scratch.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=StandInProgramTest.AHeldRunEndsWhenItsTestDiesWithoutCleaningUp"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QRegularExpressionMatch held = QRegularExpression("held run (\\d+) (\\S+)").match(output);
    ASSERT_TRUE(held.hasMatch()) << output.toStdString();
    const pid_t pid = held.captured(1).toInt();
    const QString script = held.captured(2);

    const bool ended = pumpUntil([&] { return !stillRuns(pid, script); }, 30000);
    if (!ended) ::kill(pid, SIGKILL);  // this test leaves nothing behind either way
    EXPECT_TRUE(ended) << "the held run outlived its test";
    EXPECT_TRUE(children.allEnded());
}

}  // namespace
