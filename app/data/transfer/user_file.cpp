#include "data/transfer/user_file.h"

#include "data/file_descriptor.h"
#include "data/file_system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's failure, with the path, so the learner is told in words what happened to which file.
// Qt's own text says nothing useful for some of them ("Unknown error" for a full disk): the number
// the system gave is kept instead. A failure Qt found without asking the system has none: a folder
// in the place of the file is said as such, the rest as a failure of that file.
[[noreturn]] void writeFailed(const QString& path, int error) {
    if (error == 0) error = QFileInfo(path).isDir() ? EISDIR : EIO;
    throw FileSystemError(path, error);
}

// Writes all of `bytes` to `fd`, through the system so that its number for a failure is at hand.
int writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        next += written;
        left -= written;
    }
    return 0;
}

// Makes the rename durable; a file system that cannot flush a folder is no failure.
void flushFolder(const QString& folder) {
    FileDescriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

void writeUserFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) writeFailed(path, errno);
    // Nothing goes through the file's own buffer: the bytes are written, and flushed to the disk
    // before the new file takes the old one's name, by the system's calls.
    int error = writeAll(file.handle(), bytes);
    if (error == 0 && ::fsync(file.handle()) != 0) error = errno;
    if (error != 0) {
        file.cancelWriting();
        writeFailed(path, error);
    }
    errno = 0;
    if (!file.commit()) writeFailed(path, errno);
    flushFolder(QFileInfo(path).absolutePath());
}
