/*
 * Makes and deletes the host's temporary files in a folder private to the user. Creating the file
 * at once, rather than only choosing a name, reserves that name for the caller.
 */
#include "platform/temporary_files.h"

#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString hostTemporaryFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/skribbets-host-%1").arg(::geteuid());
    return ensurePrivateFolder(folder) ? folder : QString();
}

QString makeTempPath(const QString& prefix, const QString& extension) {
    const QString folder = hostTemporaryFolder();
    if (folder.isEmpty()) return {};
    // O_EXCL makes an existing name fail with EEXIST, which draws a new number; another error,
    // such as a full disk, ends the search at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const quint32 number = QRandomGenerator::system()->generate();
        const QString path =
            QStringLiteral("%1/%2%3.TMP%4").arg(folder, prefix, QString::number(number, 16).toUpper(), extension);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

void removeTempFile(const QString& path) {
    if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
}
