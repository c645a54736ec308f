#include "data/store/atomic_file.h"
#include "data/file_descriptor.h"

#include "data/file_system_error.h"
#include "data/store/private_folder.h"

#include <QFile>
#include <QFileInfo>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunk = 1024 * 1024;

[[noreturn]] void fail(const QString& path, int error) { throw FileSystemError(path, error); }

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

int openForReading(const QString& path) {
    int fd;
    do {
        fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void writeAll(int fd, const char* data, qint64 size, const QString& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min(size, kChunk)));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        data += n;
        size -= n;
    }
}

// Writes a new file at `path` (replacing one of that name), flushed to the disk when `sync` is set.
// `fill` writes the content through the descriptor.
template <typename Fill>
void writeFile(const QString& path, bool sync, Fill fill) {
    int fd;
    do {
        fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_files::kFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail(path, errno);
    FileDescriptor file(fd);
    // A companion left by an older version keeps its wider mode through O_TRUNC.
    if (::fchmod(file.get(), private_files::kFileMode) != 0) fail(path, errno);
    fill(file.get());
    if (sync && ::fsync(file.get()) != 0) fail(path, errno);
    if (file.close() != 0) fail(path, errno);
}

// Copies the regular file at `from` to `to`; false when `from` is no longer a regular file.
bool copyFile(const QString& from, const QString& to) {
    const int fd = openForReading(from);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        fail(from, errno);
    }
    FileDescriptor source(fd);
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) fail(from, errno);
    if (!S_ISREG(info.st_mode)) return false;
    writeFile(to, false, [&](int target) {
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer.data(), static_cast<size_t>(buffer.size()));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(from, errno);
            }
            if (n == 0) break;
            writeAll(target, buffer.constData(), n, to);
        }
    });
    return true;
}

void renameOver(const QString& from, const QString& to) {
    // rename(2) replaces the target atomically; QFile::rename refuses an existing target.
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0) fail(to, errno);
}

// Makes a rename in the folder durable; some file systems cannot sync a folder, which is harmless.
void syncFolder(const QString& folder) {
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileDescriptor dir(fd);
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) fail(folder, errno);
}

void removeIfPresent(const QString& path) {
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT) fail(path, errno);
}

// The temporary companions that writes of this process are using, so that tidying a folder never
// takes one from under a write that is under way.
QMutex temporariesMutex;
QSet<QString> temporariesInUse;

// Holds a file's temporary companion for one write and removes whatever of it is left when the
// write fails: a leftover would keep its room on a full disk after the user has freed some. A
// failed removal is let go; the write's own failure is the one reported.
class TemporaryInUse {
public:
    explicit TemporaryInUse(QString path) : path_(std::move(path)) {
        QMutexLocker lock(&temporariesMutex);
        // Two writes of one file in this process never overlap (the store writes on one worker),
        // but a second holder must not free the name for the first.
        held_ = !temporariesInUse.contains(path_);
        if (held_) temporariesInUse.insert(path_);
    }
    ~TemporaryInUse() {
        if (held_ && !done_) ::unlink(nativePath(path_).constData());
        QMutexLocker lock(&temporariesMutex);
        if (held_) temporariesInUse.remove(path_);
    }
    TemporaryInUse(const TemporaryInUse&) = delete;
    TemporaryInUse& operator=(const TemporaryInUse&) = delete;

    const QString& path() const { return path_; }
    // The companion has been renamed into place: nothing of it is left to remove.
    void done() { done_ = true; }

private:
    QString path_;
    bool held_ = false;
    bool done_ = false;
};

// The new bytes through the temporary companion, on the disk before they take the file's name.
void publish(const QString& path, const QByteArray& bytes, TemporaryInUse& temporary) {
    writeFile(temporary.path(), true, [&](int fd) { writeAll(fd, bytes.constData(), bytes.size(), temporary.path()); });
    renameOver(temporary.path(), path);
    temporary.done();
    syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace

void AtomicFile::makeFolder(const QString& folder) { private_files::makeFolders(folder); }

bool AtomicFile::isFile(const QString& path) {
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<QByteArray> AtomicFile::read(const QString& path, qint64 maxBytes,
                                           const std::function<void()>& tooLarge) {
    const int fd = openForReading(path);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(path, errno);
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) fail(path, errno);
    // Only regular files: a pipe of that name would block the read for ever.
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return readOpened(file.get(), path, maxBytes, tooLarge);
}

QByteArray AtomicFile::readOpened(int fd, const QString& path, qint64 maxBytes, const std::function<void()>& tooLarge) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(path, errno);
    if (info.st_size > maxBytes) tooLarge();
    // Read straight into a buffer of the declared size, one byte larger to see a file that grew.
    // Positional reads: a deck file's descriptor is shared by the threads that read its media.
    QByteArray bytes(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) tooLarge();
            qint64 size = qint64(got) + kChunk;
            if (maxBytes < std::numeric_limits<qint64>::max()) size = std::min(size, maxBytes + 1);
            bytes.resize(static_cast<qsizetype>(size));
        }
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got), got);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        if (n == 0) break;
        got += n;
        if (got > maxBytes) tooLarge();
    }
    bytes.truncate(got);
    return bytes;
}

std::optional<QByteArray> AtomicFile::read(const QString& path) {
    return read(path, std::numeric_limits<qint64>::max(), [] {});
}

void AtomicFile::write(const QString& path, const QByteArray& bytes, const BackupCheck& keepAsBackup) {
    makeFolder(QFileInfo(path).absolutePath());
    TemporaryInUse held(temporaryPath(path));
    const QString& temporary = held.path();

    // The present version becomes the backup first, copied through the temporary companion and
    // renamed into place, so that a crash at any moment leaves every file whole. The copy is not
    // flushed: it repeats a file that is on the disk already, and only the new bytes must be there
    // before they are published.
    if (keepAsBackup) {
        if (const auto current = read(path); current && keepAsBackup(*current)) {
            writeFile(temporary, false,
                      [&](int fd) { writeAll(fd, current->constData(), current->size(), temporary); });
            renameOver(temporary, backupPath(path));
        }
    } else if (copyFile(path, temporary)) {
        renameOver(temporary, backupPath(path));
    }

    publish(path, bytes, held);
}

void AtomicFile::replace(const QString& path, const QByteArray& bytes) {
    makeFolder(QFileInfo(path).absolutePath());
    TemporaryInUse held(temporaryPath(path));
    publish(path, bytes, held);
}

bool AtomicFile::removeUnusedTemporary(const QString& temporary) {
    // Under the lock, so that no write of this process starts on the name while it goes.
    QMutexLocker lock(&temporariesMutex);
    if (temporariesInUse.contains(temporary)) return false;
    return ::unlink(nativePath(temporary).constData()) == 0;
}

void AtomicFile::removeWithCompanions(const QString& path) {
    removeIfPresent(temporaryPath(path));
    removeIfPresent(backupPath(path));
    removeIfPresent(path);
    syncFolder(QFileInfo(path).absolutePath());
}
