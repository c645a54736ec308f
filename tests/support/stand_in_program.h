#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for a desktop program (such as "xdg-open"), first on the PATH for as long as it lives:
// it notes the first argument of every run and ends with the status the test sets.
class StandInProgram {
public:
    explicit StandInProgram(const QString& name) : name_(name), path_(qgetenv("PATH")) {
        qputenv("PATH", dir_.path().toUtf8() + ':' + path_);
        exitWith(0);
    }
    ~StandInProgram() { qputenv("PATH", path_); }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    bool isValid() const { return dir_.isValid(); }

    // Ends each later run with `status`, after `seconds` of running.
    void exitWith(int status, int seconds = 0) {
        QFile script(dir_.filePath(name_));
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/runs\"\nsleep " + QByteArray::number(seconds) +
                     "\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // Removes the program, as on a desktop without it.
    void remove() { QFile::remove(dir_.filePath(name_)); }

    QStringList arguments() const {
        QFile runs(dir_.filePath(QStringLiteral("runs")));
        return runs.open(QIODevice::ReadOnly) ? QString::fromUtf8(runs.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

private:
    QTemporaryDir dir_;
    QString name_;
    QByteArray path_;
};
