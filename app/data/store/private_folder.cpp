#include "data/store/private_folder.h"

#include "data/file_descriptor.h"
#include "data/file_system_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace private_files {

void makeFolders(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // Parent first, each component that is missing made with our mode (umask may narrow it further).
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        const QByteArray native = QFile::encodeName(part);
        if (::mkdir(native.constData(), kFolderMode) != 0) {
            // A read-only or foreign parent may answer otherwise than EEXIST for a folder that is there.
            const int error = errno;
            struct stat present {};
            // Named by the folder asked for, as the caller knows it.
            if (::stat(native.constData(), &present) != 0 || !S_ISDIR(present.st_mode))
                throw FileSystemError(clean, error == EEXIST ? ENOTDIR : error);
        }
        if (slash < 0) break;
        from = slash + 1;
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0) throw FileSystemError(clean, errno);
    if (!S_ISDIR(info.st_mode)) throw FileSystemError(clean, ENOTDIR);
}

void makePrivateFolder(const QString& folder) {
    makeFolders(folder);
    const FileDescriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) throw FileSystemError(folder, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw FileSystemError(folder, errno);
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), kFolderMode) != 0) throw FileSystemError(folder, errno);
}

}  // namespace private_files
