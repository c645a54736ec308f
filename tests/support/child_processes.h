#pragma once

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

// A process whose parent is this one, as /proc shows it: running, stopped or ended but not yet reaped.
struct ChildProcess {
    pid_t pid = 0;
    unsigned long long startTime = 0;  // in clock ticks after boot: tells a pid used again from the first
    QString command;                   // its arguments, joined by spaces

    bool operator==(const ChildProcess& other) const { return pid == other.pid && startTime == other.startTime; }
};

// The children of this process now.
QList<ChildProcess> childProcesses();

// Notes the children a test starts with (a sound server kept for the whole run, say), so that at its
// end the test can check that every process it started has ended:
//     ChildProcessWatch children;
//     ...
//     EXPECT_TRUE(children.allEnded());
class ChildProcessWatch {
public:
    ChildProcessWatch() : before_(childProcesses()) {}

    // The children started since, that are still there.
    QList<ChildProcess> started() const;
    // Waits, running the event loop (a reaper may need it), until every child started since has ended and
    // been reaped; names those left when the time is up.
    [[nodiscard]] ::testing::AssertionResult allEnded(int timeoutMs = 30000) const;

private:
    QList<ChildProcess> before_;
};
