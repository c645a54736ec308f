#include "support/child_processes.h"

#include "support/pump_events.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace {

QByteArray readProcFile(const QString& path) {
    QFile file(path);
    // /proc files report no size, so they are read to their end rather than by size.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

}  // namespace

QList<ChildProcess> childProcesses() {
    const pid_t self = ::getpid();
    QList<ChildProcess> children;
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
        if (fields.size() < 20 || fields[1].toInt() != self) continue;
        ChildProcess child;
        child.pid = pid;
        child.startTime = fields[19].toULongLong();
        QByteArray arguments = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (arguments.endsWith('\0')) arguments.chop(1);
        child.command = QString::fromLocal8Bit(arguments.replace('\0', ' '));
        if (child.command.isEmpty()) child.command = QStringLiteral("(ended, not reaped)");
        children << child;
    }
    return children;
}

QList<ChildProcess> ChildProcessWatch::started() const {
    QList<ChildProcess> now = childProcesses();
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
