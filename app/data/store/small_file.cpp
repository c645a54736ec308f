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
