#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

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
class StandInProgram {
public:
    // On a PATH of its own.
    explicit StandInProgram(const QString& name) : own_(std::in_place), path_(*own_), name_(name) { write(); }
    // Beside other stand-ins on `path`.
    StandInProgram(const QString& name, StandInPath& path) : path_(path), name_(name) { write(); }
    ~StandInProgram() { releaseRuns(); }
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
    void holdRuns() { ::mkfifo(QFile::encodeName(holdPath()).constData(), 0600); }
    // Lets every waiting run end; later runs no longer wait.
    void releaseRuns() {
        const QByteArray hold = QFile::encodeName(holdPath());
        // Opening the writing end lets the runs waiting to read go on; they read the end at close.
        const int writer = ::open(hold.constData(), O_WRONLY | O_NONBLOCK);
        ::unlink(hold.constData());
        if (writer >= 0) ::close(writer);
    }
    // Removes the program, as on a desktop without it.
    void remove() { QFile::remove(path_.filePath(name_)); }

    // The arguments of each run so far, in order.
    QList<QStringList> runs() const {
        QList<QStringList> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) return result;
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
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
    QString holdPath() const { return path_.filePath(name_ + ".hold"); }

    static QByteArray quoted(const QString& text) {
        return '\'' + text.toUtf8().replace('\'', "'\\''") + '\'';
    }

    void write() {
        QByteArray body = "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> " +
                          quoted(logPath()) + "\n";
        if (output_) body += "printf '%s\\n' " + quoted(*output_) + "\n";
        body += "if [ -p " + quoted(holdPath()) + " ]; then read _ < " + quoted(holdPath()) + "; fi\n";
        body += "exit " + QByteArray::number(status_) + "\n";
        QFile script(path_.filePath(name_));
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        script.write(body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::optional<StandInPath> own_;
    StandInPath& path_;
    QString name_;
    int status_ = 0;
    std::optional<QString> output_;
};
