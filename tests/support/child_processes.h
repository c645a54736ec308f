#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

// A process whose parent is this one, as /proc shows it: running, stopped or ended but not yet reaped.
struct ChildProcess {
    pid_t pid = 0;
    unsigned long long startTime = 0;  // in clock ticks after boot: tells a pid used again from the first
    QString command;                   // its arguments, joined by spaces
    bool ended = false;                // a zombie: ended, waiting for its parent to reap it

    bool operator==(const ChildProcess& other) const { return pid == other.pid && startTime == other.startTime; }
};

// The children of this process now.
QList<ChildProcess> childProcesses();
// The processes of a process group now, whoever their parent is: a group stays while any of its
// processes is left, after its leader has gone.
QList<ChildProcess> processGroupMembers(pid_t group);

// Notes the children a test starts with (a sound server kept for the whole run, say), so that at its
// end the test can check that every process it started has ended:
//     ChildProcessWatch children;
//     ...
//     EXPECT_TRUE(children.allEnded());
class ChildProcessWatch {
public:
    ChildProcessWatch() : before_(childProcesses()) {}

    // Counts the processes of that group too (a GroupedProcess's) while they run: those its leader
    // leaves behind are orphans, no children of this process any more (and reaped by their new parent).
    void watchGroup(pid_t group) { groups_ << group; }

    // The children started since, and the processes of the watched groups, that are still there.
    QList<ChildProcess> started() const;
    // Waits, running the event loop (a reaper may need it), until every child started since has ended and
    // been reaped; names those left when the time is up.
    [[nodiscard]] ::testing::AssertionResult allEnded(int timeoutMs = 30000) const;

private:
    QList<ChildProcess> before_;
    QList<pid_t> groups_;
};

// A child that leads a process group of its own, so that everything it starts ends with it.
// QProcess::kill() (and QProcess's destructor) ends the child alone: what it started (a shell's
// background job, the display server of a wrapper) would be orphaned and run on, holding the test
// runner's output pipe.
class GroupedProcess : public QProcess {
public:
    explicit GroupedProcess(QObject* parent = nullptr);
    ~GroupedProcess() override { endGroup(); }

    // The group, from the start on (0 before); it keeps its id while any of its processes is left.
    pid_t group() const;
    // Asks every process of the group to end, kills those still there after a while, and waits
    // until none is left and the child itself has been reaped.
    void endGroup();

private:
    pid_t group_ = 0;
    bool ended_ = false;
};
