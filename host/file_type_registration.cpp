/*
 * Puts the program's icons, MIME package and desktop entry under the user's data folder and then
 * fills in missing default applications. One table of file types drives all of these, so the
 * package, the entry, the icon names and the defaults agree with each other. The sources are
 * written first and the two desktop databases rebuilt last, since the tools read what was written
 * before. A failed step returns false at once and leaves the earlier files in place; a later call
 * finds those unchanged and goes on from there.
 */
#include "file_type_registration.h"

#include "app_icons.h"
#include "base/card_file_path.h"
#include "platform/mime_apps_list.h"
#include "platform/xdg_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The extension is a reference, so the string it is bound to must live as long as the table. The
// icon name serves both as the file name of the SVG and as the name in the MIME package.
struct FileType {
    const QString& extension;
    const char* mimeType;
    const char* iconName;
    const char* description;
    QByteArray (*iconSvg)();
};

const FileType kFileTypes[] = {
    {kDeckFileEnding, "application/x-skribbet", "application-x-skribbet", "Skup kartica", &app_icons::documentSvg},
    {kPackFileEnding, "application/x-skribbetpack", "application-x-skribbetpack", "Paket područja",
     &app_icons::packSvg},
};

// Serves as the entry's file name and as the id set as default, so both change together.
const QString kDesktopId = QStringLiteral("skribbets.desktop");
const char* const kProgramIconName = "skribbets";
const char* const kApplicationName = "Veltrimo";
const char* const kApplicationDescription = "Učenje i dijeljenje skupova kartica i područja";

QByteArray mimePackage() {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const FileType& type : kFileTypes) {
        // Globs of shared-mime-info match without regard to letter case unless told otherwise.
        xml += QByteArray("  <mime-type type=\"") + type.mimeType + "\">\n" + "    <comment>" + type.description +
               "</comment>\n" + "    <icon name=\"" + type.iconName + "\"/>\n" + "    <glob pattern=\"*" +
               type.extension.toUtf8() + "\"/>\n" + "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

QByteArray desktopEntry(const QString& quotedProgram) {
    QByteArray mimeTypes;
    // Each type ends with its own semicolon, the last one too:
    // "application/x-skribbet;application/x-skribbetpack;".
    for (const FileType& type : kFileTypes) mimeTypes += QByteArray(type.mimeType) + ';';
    return QByteArray(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=") +
           kApplicationName + "\n" + "Comment=" + kApplicationDescription + "\n" + "Exec=" + quotedProgram.toUtf8() +
           " --open %f\n" + "Icon=" + kProgramIconName + "\n" +
           "Terminal=false\n"
           "Categories=Education;\n"
           "MimeType=" +
           mimeTypes + "\n";
}

// One step of the registration; the first failing step ends it.
bool written(xdg::WriteResult result, bool* changed = nullptr) {
    // An unchanged file counts as success but leaves the flag alone, so the flag tells a real
    // write from a file already in place.
    if (result == xdg::WriteResult::Written && changed) *changed = true;
    return result != xdg::WriteResult::Failed;
}

}  // namespace

bool registerFileTypes() {
    const QString program = QCoreApplication::applicationFilePath();
    // The path ends up in the entry's Exec line, so it is checked before anything is written.
    if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
    const QString quotedProgram = xdg::quotedExecArgument(program);
    if (quotedProgram.isEmpty()) return false;

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) return false;
    const QString icons = dataHome + QStringLiteral("/icons/hicolor/scalable");
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString package = mimeFolder + QStringLiteral("/packages/skribbets.xml");
    const QString applications = dataHome + QStringLiteral("/applications");
    const QString entry = applications + u'/' + kDesktopId;

    // The user's icon folder has no cache to rebuild: a new icon is found as it is.
    if (!written(xdg::writeFileIfChanged(icons + QStringLiteral("/apps/") + kProgramIconName + ".svg",
                                         app_icons::programSvg())))
        return false;
    for (const FileType& type : kFileTypes) {
        if (!written(xdg::writeFileIfChanged(icons + QStringLiteral("/mimetypes/") + type.iconName + ".svg",
                                             type.iconSvg())))
            return false;
    }
    // These flags last for one call only. If a step fails between a write and its rebuild, the
    // next call finds the file unchanged, and the isStale checks below have to bring the rebuild
    // about.
    bool mimeChanged = false, entryChanged = false;
    if (!written(xdg::writeFileIfChanged(package, mimePackage()), &mimeChanged)) return false;
    if (!written(xdg::writeFileIfChanged(entry, desktopEntry(quotedProgram)), &entryChanged)) return false;

    // A default chosen by the user or another program stays; ours goes only where none is set.
    const QStringList lists = mime_apps::defaultListFiles();
    const QString userList = mime_apps::userListFile();
    for (const FileType& type : kFileTypes) {
        if (mime_apps::hasDefault(lists, type.mimeType)) continue;
        // Read afresh for each type, because the turn before may have just written this file; the
        // second default is added to a text that already holds the first.
        QFile current(userList);
        QByteArray text;
        if (current.exists()) {
            // A missing list is fine and starts from empty text. One that exists but cannot be
            // opened ends the call, as going on with empty text would overwrite the user's other
            // defaults.
            if (!current.open(QIODevice::ReadOnly)) return false;
            text = current.readAll();
            current.close();
        }
        if (!written(xdg::writeFileIfChanged(userList, mime_apps::withDefault(text, type.mimeType, kDesktopId))))
            return false;
    }

    // The databases are rebuilt only when a source changed or the database is missing or
    // older (an earlier rebuild failed), so an ordinary start runs no tool at all.
    if ((mimeChanged || xdg::isStale(mimeFolder + QStringLiteral("/mime.cache"), package)) &&
        !xdg::runToolIfPresent(QStringLiteral("update-mime-database"), {mimeFolder}))
        return false;
    // An old or missing cache counts only when the tool can be found, whereas a changed entry
    // leads to runToolIfPresent either way.
    if ((entryChanged || (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty() &&
                          xdg::isStale(applications + QStringLiteral("/mimeinfo.cache"), entry))) &&
        !xdg::runToolIfPresent(QStringLiteral("update-desktop-database"), {applications}))
        return false;
    return true;
}
