/*
 * Turns the raw arguments into text, picks the kind of run from them and works out the path a
 * later start passes on.
 */
#include "command_line.h"

#include "base/card_file_path.h"
#include "base/strict_utf8.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

QStringList readCommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    // An argument that cannot be read keeps its place as an empty string, so the counts tested in
    // switchRun stay right.
    for (int i = 1; i < argc; ++i)
        arguments << strictUtf8Text(argv[i], qsizetype(std::strlen(argv[i]))).value_or(QString());
    return arguments;
}

RunKind switchRun(const QStringList& arguments) {
    if (arguments.size() == 1 && arguments[0] == u"--register-file-types") return RunKind::RegisterFileTypes;
    if (arguments.size() == 2 && arguments[0] == u"--check-share-attachment") return RunKind::CheckShareAttachment;
    return RunKind::Ordinary;
}

std::optional<QString> handOffPath(const QStringList& arguments) {
    std::optional<QString> path = fileFromArguments(arguments);
    if (path && QDir::isRelativePath(*path)) path = QDir::current().absoluteFilePath(*path);
    return path;
}
