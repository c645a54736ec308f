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

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made 0700 when missing. Only a
// folder of this user that nobody else may write into is taken (it may be a link, as a moved
// cache often is).
std::optional<QString> userCacheFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return std::nullopt;
        cache = home + QStringLiteral("/.cache");
    }
    const QByteArray native = QFile::encodeName(cache);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return std::nullopt;
    return cache;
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
        // Not the shared temporary folder: another user could make our fixed name there first.
        const std::optional<QString> cache = userCacheFolder();
        if (!cache) return std::nullopt;
        base = *cache + QStringLiteral("/skribbets-runtime");
        if (!ensurePrivateFolder(base)) return std::nullopt;
    }
    const QString folder = base + QStringLiteral("/skribbets");
    if (!ensurePrivateFolder(folder)) return std::nullopt;
    return folder;
}
