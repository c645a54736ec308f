#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPrivateFolderOfOurs(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool ensurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    // O_NOFOLLOW: a symlink planted in a shared folder must not lead us elsewhere.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

std::optional<QString> privateRuntimeFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    const bool usable = !base.isEmpty() && QDir::isAbsolutePath(base) &&
                        ::lstat(QFile::encodeName(base).constData(), &st) == 0 && isPrivateFolderOfOurs(st);
    if (!usable) {
        base = QDir::tempPath() + QStringLiteral("/skribbets-runtime-%1").arg(::geteuid());
        if (!ensurePrivateFolder(base)) return std::nullopt;
    }
    const QString folder = base + QStringLiteral("/skribbets");
    if (!ensurePrivateFolder(folder)) return std::nullopt;
    return folder;
}
