#include "support/child_processes.h"

#include "support/pump_events.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace {

QByteArray readProcFile(const QString& path) {
    QFile file(path);
    // /proc files report no size, so they are read to their end rather than by size.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

// The processes whose stat fields pass `keep` (the fields after the name: state ppid pgrp ...).
template <typename Keep>
QList<ChildProcess> processesWhere(Keep keep) {
    QList<ChildProcess> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so the fields are
        // counted from the last ')'. starttime is the 22nd field, the 20th after the name.
        const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;  // ended while the folder was read
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 20 || !keep(fields)) continue;
        ChildProcess child;
        child.pid = pid;
        child.startTime = fields[19].toULongLong();
        child.ended = fields[0] == "Z";
        QByteArray arguments = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (arguments.endsWith('\0')) arguments.chop(1);
        child.command = QString::fromLocal8Bit(arguments.replace('\0', ' '));
        if (child.command.isEmpty()) child.command = QStringLiteral("(ended, not reaped)");
        found << child;
    }
    return found;
}

}  // namespace

QList<ChildProcess> childProcesses() {
    const pid_t self = ::getpid();
    return processesWhere([self](const QList<QByteArray>& fields) { return fields[1].toInt() == self; });
}

QList<ChildProcess> processGroupMembers(pid_t group) {
    return processesWhere([group](const QList<QByteArray>& fields) { return fields[2].toInt() == group; });
}

QList<ChildProcess> ChildProcessWatch::started() const {
    QList<ChildProcess> now = childProcesses();
    for (pid_t group : groups_)
        for (const ChildProcess& member : processGroupMembers(group))
            if (!member.ended && !now.contains(member)) now << member;
    now.removeIf([this](const ChildProcess& child) { return before_.contains(child); });
    return now;
}

::testing::AssertionResult ChildProcessWatch::allEnded(int timeoutMs) const {
    if (pumpUntil([this] { return started().isEmpty(); }, timeoutMs)) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "processes started by the test are still there:";
    for (const ChildProcess& child : started()) failure << "\n  " << child.pid << ": " << child.command.toStdString();
    return failure;
}

GroupedProcess::GroupedProcess(QObject* parent) : QProcess(parent) {
    // In the child, before it runs the program: the group is there before anything can start in it.
    setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(this, &QProcess::started, this, [this] { group_ = pid_t(processId()); });
}

pid_t GroupedProcess::group() const { return group_ != 0 ? group_ : pid_t(processId()); }

void GroupedProcess::endGroup() {
    if (ended_) return;
    group_ = group();
    if (group_ == 0) return;  // never started
    const auto gone = [this] {
        const QList<ChildProcess> left = processGroupMembers(group_);
        return state() == QProcess::NotRunning &&
               std::all_of(left.begin(), left.end(), [](const ChildProcess& p) { return p.ended; });
    };
    // Asked first, so that a wrapper can take its own children down (xvfb-run its display server);
    // killed when that has not ended them. One that will not go at all is named by ChildProcessWatch.
    ::kill(-group_, SIGTERM);
    if (!pumpUntil(gone, 5000)) {
        ::kill(-group_, SIGKILL);
        if (!pumpUntil(gone, 30000)) return;
    }
    // Not again from the destructor: the group is gone, and its id may come back as another one.
    ended_ = true;
}
