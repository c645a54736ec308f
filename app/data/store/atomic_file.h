#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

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
    // The check of a file whose content `decode` turns into its value, raising when it cannot: the
    // same rule that `readWithBackup` reads the file by.
    template <typename Decode>
    static BackupCheck decodes(Decode decode) {
        return [decode = std::move(decode)](const QByteArray& current) {
            try {
                static_cast<void>(decode(current));
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
    }

    // Creates the folder (and its parents), backs up the present file and publishes `bytes`.
    // Without a check the present file is always backed up. A write that fails removes its
    // temporary companion; one cut off (the process killed) leaves it for `removeUnusedTemporary`.
    static void write(const QString& path, const QByteArray& bytes, const BackupCheck& keepAsBackup = {});
    // The same without a backup: the settings beside the library keep no earlier version.
    static void replace(const QString& path, const QByteArray& bytes);

    // The bytes of a regular file, or none when no regular file is there. A file longer than
    // `maxBytes` raises `tooLarge` (checked before reading and while reading).
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes, const std::function<void()>& tooLarge);
    static std::optional<QByteArray> read(const QString& path);
    // The whole content of the open file `fd` (named `path` in failures), read from its start
    // whatever its position, under the same limit.
    static QByteArray readOpened(int fd, const QString& path, qint64 maxBytes, const std::function<void()>& tooLarge);

    // Where a read of a file with its backup found its value.
    enum class Found {
        Nothing,          // neither file is there
        File,             // the file itself
        BackupOfMissing,  // the file is gone: its backup, the version before the last write
        BackupOfFailed,   // the file failed its check: its backup
        Failed,           // what is there fails its check, the backup too or there is no backup
    };
    template <typename T>
    struct Read {
        std::optional<T> value;
        Found found = Found::Nothing;
        bool fromBackup() const { return found == Found::BackupOfMissing || found == Found::BackupOfFailed; }
    };
    // The file, else its backup: the backup is read whenever the file is missing or fails its
    // check, whatever the damage. `read(path, isBackup)` gives the value of the file at `path`,
    // none when no regular file is there, and raises when the file fails its check (it is
    // unreadable, cut, or not of its kind).
    template <typename ReadOne>
    static auto readWithBackup(const QString& path, ReadOne&& read)
        -> Read<typename std::invoke_result_t<ReadOne&, const QString&, bool>::value_type>;
    // The same for a file read whole and turned into its value by `decode`, which raises when the
    // bytes fail the check.
    template <typename Decode>
    static auto readDecoded(const QString& path, Decode&& decode)
        -> Read<std::decay_t<std::invoke_result_t<Decode&, const QByteArray&>>> {
        return readWithBackup(path, [&](const QString& candidate, bool) {
            using T = std::decay_t<std::invoke_result_t<Decode&, const QByteArray&>>;
            const std::optional<QByteArray> bytes = AtomicFile::read(candidate);
            return bytes ? std::optional<T>(decode(*bytes)) : std::optional<T>();
        });
    }

    static bool isFile(const QString& path);

    // Removes the temporary companion `temporary` (a name that `temporaryPath` gives) unless a
    // write of this process is using it: one left by a write that failed or was cut off would
    // hold its space on the disk for good. False when it was kept or was not there.
    static bool removeUnusedTemporary(const QString& temporary);

    // Removes the temporary companion, then the backup, then the file, each when present: an
    // interrupted removal never leaves a backup that would bring back an older version.
    static void removeWithCompanions(const QString& path);

    static void makeFolder(const QString& folder);
};

template <typename ReadOne>
auto AtomicFile::readWithBackup(const QString& path, ReadOne&& read)
    -> Read<typename std::invoke_result_t<ReadOne&, const QString&, bool>::value_type> {
    using T = typename std::invoke_result_t<ReadOne&, const QString&, bool>::value_type;
    bool failed = false;
    try {
        if (std::optional<T> value = read(path, false)) return {std::move(value), Found::File};
    } catch (const std::exception&) {
        failed = true;
    }
    try {
        if (std::optional<T> value = read(backupPath(path), true))
            return {std::move(value), failed ? Found::BackupOfFailed : Found::BackupOfMissing};
    } catch (const std::exception&) {
        failed = true;
    }
    return {std::nullopt, failed ? Found::Failed : Found::Nothing};
}
