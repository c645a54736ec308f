#include "data/store/deck_file.h"

#include "data/file_system_error.h"
#include "data/store/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every deck with media keeps its file open, and a library may hold more such decks than the
// usual soft limit of 1024 descriptors: the soft limit is raised to the hard one once. Nothing in
// the program waits with select(), the one interface that such descriptors would break.
void allowManyOpenFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

}  // namespace

DeckFile::DeckFile(FileDescriptor fd, QString path, QString deckPath)
    : fd_(std::move(fd)), stamp_(FileStamp::ofOpened(fd_.get())), path_(std::move(path)),
      deckPath_(std::move(deckPath)) {}

std::shared_ptr<DeckFile> DeckFile::open(const QString& path, const QString& deckPath) {
    allowManyOpenFiles();
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // Non-blocking: a pipe of that name would otherwise block the open for ever.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        throw FileSystemError(path, errno);
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw FileSystemError(path, errno);
    if (!S_ISREG(info.st_mode)) return nullptr;
    return std::make_shared<DeckFile>(std::move(file), path, deckPath);
}

QString DeckFile::damagedNotice(const QString& fileName, const QString& title) {
    const QString named = title.isEmpty() ? fileName : title + QStringLiteral(" (") + fileName + QStringLiteral(")");
    return QStringLiteral("Oštećen skup: ") + named + QStringLiteral(". Datoteka je sačuvana.");
}

QString DeckFile::damagedNotice() const { return damagedNotice(QFileInfo(deckPath_).fileName(), title_); }

QByteArray DeckFile::readAll(qint64 maxBytes, const std::function<void()>& tooLarge) const {
    return AtomicFile::readOpened(fd_.get(), path_, maxBytes, tooLarge);
}

std::optional<QByteArray> DeckFile::readExcept(qint64 size, const QList<std::pair<qint64, qint64>>& unread) const {
    if (size < 0) return std::nullopt;
    // Left uninitialised: a large buffer is mapped by the allocator, and its pages that are never
    // read into are never made.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 at = 0;
    const auto readUpTo = [&](qint64 end) { return end <= at || read(at, end - at, bytes.data() + at); };
    for (const auto& [offset, length] : unread) {
        if (offset < at || length < 0 || offset + length > size || !readUpTo(offset)) return std::nullopt;
        at = offset + length;
    }
    if (!readUpTo(size)) return std::nullopt;
    // One byte more would be a longer file than its stamp said.
    char more;
    if (read(size, 1, &more)) return std::nullopt;
    return bytes;
}

bool DeckFile::read(qint64 offset, qint64 size, char* out) const {
    while (size > 0) {
        const ssize_t n = ::pread(fd_.get(), out, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) continue;
        // An error, or the end of a file cut short.
        if (n <= 0) return false;
        out += n;
        offset += n;
        size -= n;
    }
    return true;
}
