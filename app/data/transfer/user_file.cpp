#include "data/transfer/user_file.h"

#include "data/file_descriptor.h"
#include "data/file_system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void writeFailed(const QString& path, const QString& error) {
    throw FileSystemError(path + QStringLiteral(": ") + error, std::errc::io_error);
}

// Makes the rename durable; a file system that cannot flush a folder is no failure.
void flushFolder(const QString& folder) {
    FileDescriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

void writeUserFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) writeFailed(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        writeFailed(path, error);
    }
    // On the disk before the new file takes the old one's name.
    if (::fsync(file.handle()) != 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        writeFailed(path, error);
    }
    if (!file.commit()) writeFailed(path, file.errorString());
    flushFolder(QFileInfo(path).absolutePath());
}
