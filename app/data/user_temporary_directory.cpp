/*
 * Creates or reuses the user's own temporary folder and returns its path only after checking it
 * through an open descriptor. Nothing is cached, so each call repeats the checks.
 */
#include "data/user_temporary_directory.h"

#include "data/file_system_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString userTemporaryDirectory() {
    const QString path = QDir::tempPath() + QStringLiteral("/skribbets-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) throw FileSystemError(path, errno);

    // Whoever made it first: only a folder of ours, not a link, is taken, and it is closed to others.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw FileSystemError(QStringLiteral("Mapa za dijeljenje nije sigurna."), std::errc::permission_denied);
    struct stat info {};
    // Evaluated left to right, so fchmod is reached only for a folder of this user. For example,
    // 0755 & 077 gives 055, and the mode is set to 0700.
    const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                      ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours) throw FileSystemError(QStringLiteral("Mapa za dijeljenje nije sigurna."), std::errc::permission_denied);
    return path;
}
