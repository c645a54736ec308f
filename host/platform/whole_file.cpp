/*
 * Writes and reads whole files through raw descriptors, repeating calls that a signal interrupted
 * and carrying on after partial ones. A small owner closes the descriptor on the early returns.
 */
#include "platform/whole_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        // Cleared so that the destructor does not close the number again, when it may already
        // belong to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

// The file is emptied on opening, so after a false return it may be empty or partly written.
bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= written;
    }
    // Some file systems report a failed write only on closing.
    return fd.close();
}

bool readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    // O_NONBLOCK keeps a FIFO from holding up the open; fstat then refuses it.
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) return false;
    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + done, size_t(data.size() - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // shrank meanwhile
        done += got;
    }
    data.truncate(qsizetype(done));
    bytes = std::move(data);
    return true;
}
