/*
 * Tells whether some list already names a default application for a file type, and adds such a
 * default to a list's text. defaultListFiles builds the paths in priority order, and hasDefault
 * runs each readable one through textHasDefault until one names an application. withDefault works
 * on text alone and leaves reading and writing the file to its caller. Nothing is cached, so each
 * call sees the current environment and files.
 */
#include "platform/mime_apps_list.h"

#include <QFile>
#include <QStandardPaths>

namespace mime_apps {

namespace {

const QByteArray kDefaultGroup = "[Default Applications]";

// "ubuntu:GNOME" gives "ubuntu-" and "gnome-", in that order. With the variable unset the list is
// empty and only the plain file names remain.
QStringList desktopPrefixes() {
    QStringList prefixes;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        prefixes << desktop.toLower() + QStringLiteral("-");
    return prefixes;
}

bool isGroupHeader(const QByteArray& line) { return line.startsWith('['); }

}  // namespace

QStringList defaultListFiles() {
    const QStringList prefixes = desktopPrefixes();
    QStringList files;
    auto addFolder = [&](const QString& folder) {
        for (const QString& prefix : prefixes) files << folder + u'/' + prefix + QStringLiteral("mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    };
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        addFolder(folder);
    const QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : dataFolders) addFolder(folder + QStringLiteral("/applications"));
    for (const QString& folder : dataFolders) files << folder + QStringLiteral("/applications/defaults.list");
    return files;
}

bool textHasDefault(const QByteArray& text, const QString& mimeType) {
    const QByteArray key = mimeType.toUtf8();
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isGroupHeader(line)) {
            inGroup = line == kDefaultGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf('=');
        // The type must match exactly, case included.
        if (eq < 0 || line.left(eq).trimmed() != key) continue;
        // A value such as "=;" holds only empty entries and names nothing, so the search goes on
        // with the next line.
        for (const QByteArray& entry : line.mid(eq + 1).split(';'))
            if (!entry.trimmed().isEmpty()) return true;
    }
    return false;
}

bool hasDefault(const QStringList& files, const QString& mimeType) {
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && textHasDefault(file.readAll(), mimeType)) return true;
    }
    return false;
}

QByteArray withDefault(const QByteArray& text, const QString& mimeType, const QString& desktopId) {
    const QByteArray entry = mimeType.toUtf8() + '=' + desktopId.toUtf8() + ';';
    QList<QByteArray> lines = text.split('\n');
    // Text ending in a newline splits into a last empty piece; kept, it would become an extra
    // blank line when the lines are joined again.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == kDefaultGroup) {
            group = i;
            break;
        }
    if (group < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
        lines << kDefaultGroup << entry;
    } else {
        // After the group's last entry, before any blank lines that end it.
        qsizetype at = group + 1;
        // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, `at`
        // ends as 2. A group without entries keeps the place right under its header.
        for (qsizetype i = group + 1; i < lines.size() && !isGroupHeader(lines[i].trimmed()); ++i)
            if (!lines[i].trimmed().isEmpty()) at = i + 1;
        lines.insert(at, entry);
    }
    return lines.join('\n') + '\n';
}

QString userListFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

}  // namespace mime_apps
