#pragma once

#include <QString>
#include <QtGlobal>

// What the file system tells of a file without reading it: which file it is (device and inode),
// its length and its change times. A write in place changes the times, a replacement by rename
// the inode, and no program can set the change time back: equal stamps mean an unchanged file,
// once the stamp is older than the file system's time resolution.
struct FileStamp {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;

    // Of the regular file at `path`; not present for anything else or nothing.
    static FileStamp of(const QString& path);
    // Of the open regular file `fd`.
    static FileStamp ofOpened(int fd);
};
