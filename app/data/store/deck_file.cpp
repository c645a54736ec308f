#include "data/store/deck_file.h"

#include "data/file_system_error.h"
#include "data/store/atomic_file.h"
#include "domain/skrib_archive_data.h"
#include "domain/shared_bytes.h"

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

// Little-endian fields of ZIP records.
std::uint32_t u16(const char* p) { return std::uint8_t(p[0]) | (std::uint32_t(std::uint8_t(p[1])) << 8); }
std::uint32_t u32(const char* p) { return u16(p) | (u16(p + 2) << 16); }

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

QList<std::pair<qint64, qint64>> DeckFile::storedMediaRanges(qint64 size) const {
    constexpr qint64 kEndRecordSize = 22;
    constexpr qint64 kCentralHeaderSize = 46;
    constexpr qint64 kLocalHeaderSize = 30;
    // Smaller media cost less to read than a header read more to find them.
    constexpr qint64 kWorthLeavingOut = 16 * 1024;
    constexpr std::uint32_t kEndSignature = 0x06054b50;
    constexpr std::uint32_t kCentralSignature = 0x02014b50;
    constexpr std::uint32_t kLocalSignature = 0x04034b50;
    if (size < kEndRecordSize) return {};

    const qint64 tailSize = std::min<qint64>(size, kEndRecordSize + 0xFFFF);
    QByteArray tail(qsizetype(tailSize), Qt::Uninitialized);
    if (!read(size - tailSize, tailSize, tail.data())) return {};
    // The end record whose comment reaches exactly to the end, as the archive reader finds it.
    qint64 end = -1;
    for (qint64 at = tailSize - kEndRecordSize; at >= 0; --at)
        if (u32(tail.constData() + at) == kEndSignature &&
            at + kEndRecordSize + u16(tail.constData() + at + 20) == tailSize) {
            end = at;
            break;
        }
    if (end < 0) return {};
    const qint64 endOffset = size - tailSize + end;
    const qint64 total = u16(tail.constData() + end + 10);
    const qint64 directorySize = u32(tail.constData() + end + 12);
    const qint64 directory = u32(tail.constData() + end + 16);
    if (directory + directorySize != endOffset) return {};
    QByteArray listing(qsizetype(directorySize), Qt::Uninitialized);
    if (!read(directory, directorySize, listing.data())) return {};

    // Every entry's extent, from its local header to the end of its data, and the media to leave out.
    QList<std::pair<qint64, qint64>> extents;
    QList<std::pair<qint64, qint64>> media;
    qint64 at = 0;
    for (qint64 i = 0; i < total; ++i) {
        if (at + kCentralHeaderSize > directorySize) return {};
        const char* const entry = listing.constData() + at;
        if (u32(entry) != kCentralSignature) return {};
        const int method = int(u16(entry + 10));
        const qint64 compressedSize = u32(entry + 20);
        const qint64 nameLength = u16(entry + 28);
        const qint64 local = u32(entry + 42);
        if (at + kCentralHeaderSize + nameLength > directorySize || local + kLocalHeaderSize > directory) return {};
        char header[kLocalHeaderSize];
        if (!read(local, kLocalHeaderSize, header) || u32(header) != kLocalSignature) return {};
        const qint64 dataStart = local + kLocalHeaderSize + u16(header + 26) + u16(header + 28);
        const qint64 dataEnd = dataStart + compressedSize;
        if (dataEnd > directory) return {};
        extents.append({local, dataEnd});
        const QString name = QString::fromUtf8(entry + kCentralHeaderSize, nameLength);
        if (method == 0 && SkribArchiveData::isMediaName(name) &&
            compressedSize - SharedBytes::kLeadSize >= kWorthLeavingOut)
            media.append({dataStart + SharedBytes::kLeadSize, compressedSize - SharedBytes::kLeadSize});
        at += kCentralHeaderSize + nameLength + u16(entry + 30) + u16(entry + 32);
    }
    // A range left out must hold nothing but its own medium's bytes: entries that share bytes
    // make the file one to read whole.
    std::sort(extents.begin(), extents.end());
    for (qsizetype i = 1; i < extents.size(); ++i)
        if (extents[i].first < extents[i - 1].second) return {};
    std::sort(media.begin(), media.end());
    return media;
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
