#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The store's file primitives. A file is never rewritten in place: new bytes go to the ".tmp"
// companion, are flushed to the disk and renamed over the file, so a reader (or a crash) sees
// the old file or the new one, never a part of either. The version before the last write is
// kept in the ".bak" companion. Failures raise FileSystemError with the system's text.
class AtomicFile {
public:
    static QString temporaryPath(const QString& path) { return path + QStringLiteral(".tmp"); }
    static QString backupPath(const QString& path) { return path + QStringLiteral(".bak"); }

    // Tells whether the bytes of the file being replaced are worth keeping as its backup. A file
    // that fails it is not copied, so a damaged file never replaces a good backup.
    using BackupCheck = std::function<bool(const QByteArray& current)>;

    // Creates the folder (and its parents), backs up the present file and publishes `bytes`.
    // Without a check the present file is always backed up.
    static void write(const QString& path, const QByteArray& bytes, const BackupCheck& keepAsBackup = {});
    // The same without a backup: the settings beside the library keep no earlier version.
    static void replace(const QString& path, const QByteArray& bytes);

    // The bytes of a regular file, or none when no regular file is there. A file longer than
    // `maxBytes` raises `tooLarge` (checked before reading and while reading).
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes,
                                          const std::function<void()>& tooLarge);
    static std::optional<QByteArray> read(const QString& path);
    // The whole content of the open file `fd` (named `path` in failures), read from its start
    // whatever its position, under the same limit.
    static QByteArray readOpened(int fd, const QString& path, qint64 maxBytes, const std::function<void()>& tooLarge);

    static bool isFile(const QString& path);

    // Removes the temporary companion, then the backup, then the file, each when present: an
    // interrupted removal never leaves a backup that would bring back an older version.
    static void removeWithCompanions(const QString& path);

    static void makeFolder(const QString& folder);
};
