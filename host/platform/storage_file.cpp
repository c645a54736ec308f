/*
 * Turns a path into the link-free absolute path of a regular file that could be opened for
 * reading, or throws the system's error as a StorageError.
 */
#include "platform/storage_file.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StorageError::StorageError(quint32 code, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code) {}

StorageError StorageError::fromErrno(int error) {
    // ENOENT, which is 2 on Linux, gives 0x80070002; the mask keeps the number out of the upper
    // half.
    return StorageError(0x80070000u | (quint32(error) & 0xFFFFu), QString::fromLocal8Bit(std::strerror(error)));
}

StorageFile storageFileFromPath(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved) throw StorageError::fromErrno(errno);
    const QByteArray real(resolved);
    std::free(resolved);
    // Opened without blocking on a FIFO, and checked on the open file, so the file read later is
    // the one looked at.
    const int fd = ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw StorageError::fromErrno(errno);
    struct stat status {};
    const int statResult = ::fstat(fd, &status);
    // Kept before close, which may overwrite errno.
    const int statError = errno;
    ::close(fd);
    if (statResult != 0) throw StorageError::fromErrno(statError);
    // A folder opens for reading without an error, so it is turned away here.
    if (!S_ISREG(status.st_mode)) throw StorageError::fromErrno(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    return StorageFile{QFile::decodeName(real)};
}
