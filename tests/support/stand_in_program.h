#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// While it lives, PATH is one empty folder of its own: a program looked up by name is found only if a
// stand-in was put there, never the machine's own.
class StandInPath {
public:
    StandInPath() : saved_(qgetenv("PATH")), hadPath_(qEnvironmentVariableIsSet("PATH")) {
        qputenv("PATH", QFile::encodeName(dir_.path()));
    }
    ~StandInPath() {
        if (hadPath_) qputenv("PATH", saved_);
        else qunsetenv("PATH");
    }
    StandInPath(const StandInPath&) = delete;
    StandInPath& operator=(const StandInPath&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadPath_;
};

// A stand-in for a desktop program (such as "xdg-open") on a StandInPath: it notes the arguments
// of every run, prints what the test sets and ends with the status the test sets. Its script uses
// the shell's built-ins only, so it looks up nothing on the PATH itself.
//
// No run outlives it: a run that waits on the hold can always go on once the hold is released or the
// test's process is gone, and the destructor ends every run it started that is still there.
class StandInProgram {
public:
    // On a PATH of its own.
    explicit StandInProgram(const QString& name) : own_(std::in_place), path_(*own_), name_(name) { write(); }
    // Beside other stand-ins on `path`.
    StandInProgram(const QString& name, StandInPath& path) : path_(path), name_(name) { write(); }
    ~StandInProgram() { endRuns(); }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    bool isValid() const { return path_.isValid() && QFile::exists(path_.filePath(name_)); }

    // Ends each later run with `status`.
    void exitWith(int status) {
        status_ = status;
        write();
    }
    // Prints `text` (and a line break) on standard output in each later run.
    void print(const QString& text) {
        output_ = text;
        write();
    }
    // Later runs wait before they end until releaseRuns(), as a program that stays open does.
    //
    // The runs wait to read a line from a FIFO. This process keeps it open for reading and writing
    // for as long as the stand-in lives, so a run's open() never waits for a writer, and its read
    // ends at the latest when this process is gone (a test that crashed leaves no run waiting).
    void holdRuns() {
        if (hold_ >= 0) return;
        const QByteArray path = QFile::encodeName(holdPath());
        if (::mkfifo(path.constData(), 0600) != 0) return;
        hold_ = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    // Lets every waiting run end; later runs no longer wait.
    //
    // The FIFO stays, filled with line breaks: a run that found it just before the release reads one
    // and ends, wherever it was. Taking the FIFO away instead would leave such a run waiting for ever
    // in open() on a FIFO no one will write to again.
    void releaseRuns() {
        if (hold_ < 0 || released_) return;
        released_ = true;
        const int size = ::fcntl(hold_, F_GETPIPE_SZ);
        const QByteArray lines(size > 0 ? size : 4096, '\n');
        for (qsizetype done = 0; done < lines.size();) {
            const ssize_t n = ::write(hold_, lines.constData() + done, size_t(lines.size() - done));
            if (n <= 0) break;  // full: enough for every run a test makes
            done += n;
        }
    }
    // Releases the runs, then ends those still there (the destructor does this too). A run that
    // notes itself after this looks for the hold only once it is gone, so it ends by itself.
    void endRuns() {
        releaseRuns();
        ::unlink(QFile::encodeName(holdPath()).constData());
        if (hold_ >= 0) ::close(hold_);
        hold_ = -1;
        released_ = false;
        QFile pids(pidsPath());
        if (!pids.open(QIODevice::ReadOnly)) return;
        const QByteArray script = QFile::encodeName(path_.filePath(name_));
        for (const QByteArray& line : pids.readAll().split('\n')) {
            bool ok = false;
            const pid_t pid = line.toInt(&ok);
            // Only a process that still runs this script: the pid of one that ended may be in use again.
            if (ok && pid > 0 && runsScript(pid, script)) ::kill(pid, SIGKILL);
        }
    }
    // Removes the program, as on a desktop without it.
    void remove() { QFile::remove(path_.filePath(name_)); }

    // The arguments of each run so far, in order.
    QList<QStringList> runs() const {
        QList<QStringList> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) return result;
        QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
        // What follows the last line break is a line the run is still writing: a run counts once
        // every line of it is whole.
        lines.removeLast();
        for (qsizetype i = 0; i < lines.size();) {
            bool ok = false;
            const int count = lines[i].toInt(&ok);
            if (!ok || i + 1 + count > lines.size()) break;
            result << lines.mid(i + 1, count);
            i += 1 + count;
        }
        return result;
    }
    // The first argument of each run so far.
    QStringList arguments() const {
        QStringList first;
        for (const QStringList& run : runs()) first << run.value(0);
        return first;
    }

private:
    QString logPath() const { return path_.filePath(name_ + ".runs"); }
    QString pidsPath() const { return path_.filePath(name_ + ".pids"); }
    QString holdPath() const { return path_.filePath(name_ + ".hold"); }

    static QByteArray quoted(const QString& text) {
        return '\'' + text.toUtf8().replace('\'', "'\\''") + '\'';
    }

    // Whether `pid` is a shell running `script` ("/bin/sh SCRIPT ARGS...").
    static bool runsScript(pid_t pid, const QByteArray& script) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        return arguments.size() > 1 && arguments[1] == script;
    }

    void write() {
        // The pid first, before anything else the run does, so that endRuns() finds every run that
        // may still look for the hold.
        QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$$\" >> " + quoted(pidsPath()) + "\n";
        body += "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> " + quoted(logPath()) +
                "\n";
        if (output_) body += "printf '%s\\n' " + quoted(*output_) + "\n";
        body += "if [ -p " + quoted(holdPath()) + " ]; then read _ 2>/dev/null < " + quoted(holdPath()) + "; fi\n";
        body += "exit " + QByteArray::number(status_) + "\n";
        // A new file put in place of the old one: a run that is reading the script meanwhile (the
        // shell reads it as it goes) keeps the whole of the old one.
        const QString target = path_.filePath(name_);
        QFile script(target + ".new");
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        script.write(body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::rename(QFile::encodeName(script.fileName()).constData(), QFile::encodeName(target).constData());
    }

    std::optional<StandInPath> own_;
    StandInPath& path_;
    QString name_;
    int status_ = 0;
    std::optional<QString> output_;
    int hold_ = -1;  // this process's own end of the hold FIFO, while it holds
    bool released_ = false;
};
