#include "platform/xdg_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace xdg {

namespace {
constexpr int kToolTimeoutMs = 30000;
// Our own files are a few kilobytes; a larger one is not ours and is simply replaced.
constexpr qint64 kCompareLimit = 1 << 20;
}  // namespace

WriteResult writeFileIfChanged(const QString& path, const QByteArray& bytes) {
    QFile current(path);
    const QFileInfo info(path);
    if (info.isFile() && info.size() == bytes.size() && info.size() <= kCompareLimit &&
        current.open(QIODevice::ReadOnly)) {
        if (current.readAll() == bytes) return WriteResult::Unchanged;
        current.close();
    }
    if (!QDir().mkpath(info.absolutePath())) return WriteResult::Failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return WriteResult::Failed;
    return WriteResult::Written;
}

bool isStale(const QString& output, const QString& input) {
    const QFileInfo out(output);
    return !out.exists() || out.lastModified() < QFileInfo(input).lastModified();
}

bool runToolIfPresent(const QString& program, const QStringList& arguments) {
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) return true;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(executable, arguments);
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString quotedExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
        switch (c.unicode()) {
        // Inside the quotes these four are escaped with a backslash; the file's string
        // syntax then doubles every backslash once more.
        case u'"': out += QStringLiteral("\\\\\""); break;
        case u'`': out += QStringLiteral("\\\\`"); break;
        case u'$': out += QStringLiteral("\\\\$"); break;
        case u'\\': out += QStringLiteral("\\\\\\\\"); break;
        case u'%': out += QStringLiteral("%%"); break;  // a literal percent sign of the Exec key
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

}  // namespace xdg
