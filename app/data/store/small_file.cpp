#include "data/store/small_file.h"
#include "data/file_descriptor.h"
#include "data/file_system_error.h"
#include "data/store/private_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raise(int error, const QString& what) {
    throw std::system_error(error, std::generic_category(), what.toStdString());
}


}  // namespace

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes) {
    // Non-blocking, so that a FIFO under the file's name cannot hang the read; only regular files are read.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) return std::nullopt;

    QByteArray bytes;
    bytes.resize(maxBytes + 1);
    qint64 total = 0;
    while (total <= maxBytes) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, size_t(maxBytes + 1 - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        total += n;
    }
    if (total > maxBytes) return std::nullopt;  // grew since it was measured
    bytes.resize(total);
    return bytes;
}

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    const QString parent = QFileInfo(path).absolutePath();
    private_files::makeFolders(parent);  // FileSystemError is a std::system_error

    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    FileDescriptor fd(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_files::kFileMode));
    if (fd.get() < 0) raise(errno, temporary);
    // A ".tmp" left by an older version keeps its wider mode through O_TRUNC.
    if (::fchmod(fd.get(), private_files::kFileMode) != 0) raise(errno, temporary);
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raise(errno, temporary);
        written += n;
    }
    if (::fsync(fd.get()) != 0) raise(errno, temporary);
    if (fd.close() != 0) raise(errno, temporary);
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) raise(errno, path);
}
