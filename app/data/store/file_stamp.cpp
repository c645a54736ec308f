/*
 * Turns stat results into comparable stamps; a failed call or anything but a regular file gives
 * the default stamp, with present false.
 */
#include "data/store/file_stamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileStamp fromStat(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return {};
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2'000'000'005.
    return FileStamp{true,
                     static_cast<quint64>(info.st_dev),
                     static_cast<quint64>(info.st_ino),
                     static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     static_cast<qint64>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

}  // namespace

FileStamp FileStamp::of(const QString& path) {
    struct stat info {};
    // stat follows symbolic links, so a link gives its target's stamp.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return fromStat(info);
}

FileStamp FileStamp::ofOpened(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    return fromStat(info);
}
