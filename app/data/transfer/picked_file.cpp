/*
 * Describes a picked file by its path, name and size, and later reads its content under a size
 * limit. The size taken at picking time serves only as an early refusal, since the file may change
 * before it is read. The read therefore checks the opened file again and counts the bytes that
 * really arrive.
 */
#include "data/transfer/picked_file.h"

#include "data/file_system_error.h"
#include "domain/format_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kPiece = 1024 * 1024;

[[noreturn]] void failWithErrno(const QString& path, int error) { throw FileSystemError(path, error); }

[[noreturn]] void notARegularFile(const QString& path) {
    throw FileSystemError(path + QStringLiteral(": nije obična datoteka."), std::errc::invalid_argument);
}

[[noreturn]] void tooLarge() { throw FormatError(QStringLiteral("Odabrana datoteka je prevelika.")); }

// Owns an open descriptor and closes it on destruction, so the throws in the read loop leak
// nothing. Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

PickedFile PickedFile::at(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) failWithErrno(path, errno);
    return PickedFile{path, QFileInfo(path).fileName(), static_cast<qint64>(info.st_size)};
}

QByteArray readPickedFile(const PickedFile& file, qint64 limit) {
    if (file.size > limit) tooLarge();

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd;
    do {
        fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) failWithErrno(file.path, errno);
    Descriptor descriptor(fd);

    // Checked on the open descriptor, so the path cannot be swapped for a FIFO in between.
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) failWithErrno(file.path, errno);
    // A FIFO or a folder can be opened read-only with these flags, so the type has to be settled
    // before the first read.
    if (!S_ISREG(info.st_mode)) notARegularFile(file.path);

    QByteArray bytes;
    // The size is only a hint for the allocation, capped at the limit; the loop relies on read
    // returning 0 for the end.
    bytes.reserve(static_cast<qsizetype>(std::clamp<qint64>(info.st_size, 0, limit)));
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(descriptor.get(), piece.data(), static_cast<size_t>(piece.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithErrno(file.path, errno);
        }
        if (n == 0) break;
        // Tested before appending, so the result never grows past the limit: with a limit of 10
        // and 8 bytes held, a piece of 3 makes 11 and throws.
        if (bytes.size() + n > limit) tooLarge();
        bytes.append(piece.constData(), n);
    }
    if (bytes.size() > limit) tooLarge();
    return bytes;
}
