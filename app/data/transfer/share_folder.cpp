/*
 * Writes a copy of some bytes into a fresh folder under a private share root and returns its path.
 * Each call first opens and checks the root, then purges old share folders, and only then creates
 * the new one. The root's descriptor is kept through the whole call, so entries are examined and
 * created relative to the folder that was checked, while removals go by path. Failures of the
 * root, the listing or the write are thrown; those of removing old entries are ignored.
 */
#include "data/transfer/share_folder.h"
#include "data/file_descriptor.h"

#include "data/file_system_error.h"
#include "domain/ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& path, int error) { throw FileSystemError(path, error); }

[[noreturn]] void unsafe() {
    throw FileSystemError(QStringLiteral("Mapa za dijeljenje nije sigurna."), std::errc::permission_denied);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Makes the share root (its missing parents too) and opens it without following a link. Only a
// folder of this user is used, and nobody else may enter it.
FileDescriptor openShareRoot(const QString& temporaryDirectory, const QString& root) {
    struct stat info {};
    // lstat looks at the link itself, so a link in the root's place is refused before anything is
    // created.
    if (::lstat(native(root).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) unsafe();
    } else if (errno != ENOENT) {
        fail(root, errno);
    } else {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(native(temporaryDirectory).toStdString()), error);
        if (error) fail(temporaryDirectory, error.value());
        // EEXIST is accepted because another process may make the root after the lstat; the checks
        // on the opened descriptor below decide whether it can be used.
        if (::mkdir(native(root).constData(), 0700) != 0 && errno != EEXIST) fail(root, errno);
    }

    FileDescriptor fd(::open(native(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // O_NOFOLLOW also catches a link put there after the lstat. Either error number means that
        // something other than a real folder holds the name.
        if (errno == ELOOP || errno == ENOTDIR) unsafe();
        fail(root, errno);
    }
    if (::fstat(fd.get(), &info) != 0) fail(root, errno);
    // Asked of the descriptor and not of the path, so the owner checked is that of the very folder
    // the caller will use.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) unsafe();
    // A folder of ours left open to others (an older version, a umask) is closed again.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) unsafe();
    return fd;
}

// Deletes the share folders last changed before `limit`. A failure on one entry is passed over;
// a failure of the listing ends the share.
void purge(int rootFd, const QString& root, UtcTime limit) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate and rootFd
    // stays usable. The two share one read position, so a second listing through rootFd would not
    // start at the beginning.
    const int listFd = ::dup(rootFd);
    if (listFd < 0) fail(root, errno);
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(listFd);
        fail(root, error);
    }
    QStringList stale;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const QString name = QFile::decodeName(entry->d_name);
        if (!ShareFolder::isShareFolderName(name)) continue;
        struct stat info {};
        if (::fstatat(rootFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) continue;
        // Brought to microseconds to match UtcTime: 2 s and 500,000 ns give 2,000,500.
        const qint64 changed = qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
        if (changed < limit.micros()) stale << name;
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) fail(root, listError);

    // Deletion waits until the listing is closed, so the folder is not changed while it is being
    // read.
    for (const QString& name : stale) {
        // remove_all deletes links themselves, never what they point at.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(native(root + QLatin1Char('/') + name).toStdString()),
                                    ignored);
    }
}

// Writes at most 1 MiB per call and moves on by what was really taken, so a short write continues
// where it stopped; 2.5 MiB needs at least three calls.
void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(left, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        data += n;
        left -= n;
    }
}

}  // namespace

bool ShareFolder::isShareFolderName(const QString& name) {
    static const QString prefix = QStringLiteral("share-");
    // The whole name must be 42 characters, 6 for the prefix and 36 for the id. Folders that do
    // not match are never purged, so this test has to keep accepting the names prepare builds.
    if (name.size() != prefix.size() + 36 || !name.startsWith(prefix)) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'f') || (c >= u'0' && c <= u'9') || c == u'-'; });
}

QString ShareFolder::prepare(const QString& temporaryDirectory, const QByteArray& bytes, const QString& fileName,
                             UtcTime now) {
    // The name is joined to a path and handed to openat: a slash could lead out of the share
    // folder, and a null character would cut the name short.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(u'\0')))
        throw std::invalid_argument("a shared file needs a bare file name");

    const QString root = temporaryDirectory + QLatin1Char('/') + kRootName;
    const FileDescriptor rootFd = openShareRoot(temporaryDirectory, root);
    purge(rootFd.get(), root, UtcTime::fromMicros(now.micros() - kKeptSeconds * 1'000'000));

    const QString folderName = QStringLiteral("share-") + newId();
    const QString folder = root + QLatin1Char('/') + folderName;
    const QString path = folder + QLatin1Char('/') + fileName;
    // Stays outside the try block: if the name already exists this fails, and the clean-up must
    // not delete a folder this call did not make.
    if (::mkdirat(rootFd.get(), native(folderName).constData(), 0700) != 0) fail(folder, errno);
    try {
        const FileDescriptor folderFd(
            ::openat(rootFd.get(), native(folderName).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folderFd.get() < 0) fail(folder, errno);
        FileDescriptor file(::openat(folderFd.get(), native(fileName).constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) fail(path, errno);
        writeAll(file.get(), bytes, path);
        if (::fsync(file.get()) != 0) fail(path, errno);
        // Closed by hand and checked, so an error reported only at closing still fails the share.
        if (file.close() != 0) fail(path, errno);
        ::fsync(folderFd.get());
    } catch (...) {
        // A half-written share is of no use to anyone.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(native(folder).toStdString()), ignored);
        throw;
    }
    return QFileInfo(path).absoluteFilePath();
}
