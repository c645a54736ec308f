#pragma once

#include "data/file_descriptor.h"
#include "data/store/file_stamp.h"
#include "domain/byte_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A deck's file, held open while the media read from it are in use: they are read from it again
// whenever they are wanted rather than kept in memory. An open file keeps its content when the
// store replaces the file by rename, so the store's own writes never change what it gives; a file
// changed, cut short or removed by another program is found out by the media's CRC-32 and gives
// the deck's damage notice.
class DeckFile final : public ByteSource {
public:
    // A regular file opened for reading, or none when no regular file is there; other failures
    // raise FileSystemError. `deckPath` is the deck's path that the notice names (the file may be
    // its backup).
    static std::shared_ptr<DeckFile> open(const QString& path, const QString& deckPath);
    // The sentence for a deck whose file cannot be read, by the file's name and, when known, the
    // deck's title.
    static QString damagedNotice(const QString& fileName, const QString& title = {});

    // The whole content, read through the open file. A file longer than `maxBytes` raises
    // `tooLarge` (checked before reading and while reading).
    QByteArray readAll(qint64 maxBytes, const std::function<void()>& tooLarge) const;
    // The content of a file of `size` bytes except the ranges (offset, length; in order, apart)
    // of `unread`, whose bytes are left undefined; none when the file does not hold that much.
    std::optional<QByteArray> readExcept(qint64 size, const QList<std::pair<qint64, qint64>>& unread) const;
    // For a file of `size` bytes that holds a deck archive: the ranges (offset, length; in order,
    // apart) of its stored media entries but their first SharedBytes::kLeadSize bytes, found from
    // the archive's directory and the entries' own headers, for `readExcept`. Empty when there is
    // nothing worth leaving out, or when the file is not laid out so that every entry stands apart
    // (such a file is read whole, as is any that then fails to read this way).
    QList<std::pair<qint64, qint64>> storedMediaRanges(qint64 size) const;
    // The open file's stamp when it was opened.
    const FileStamp& stamp() const { return stamp_; }
    // The title of the deck read from the file, for the damage notice; set before the deck's
    // media are used on other threads.
    void setTitle(const QString& title) { title_ = title; }

    bool read(qint64 offset, qint64 size, char* out) const override;
    QString damagedNotice() const override;
    void markDamaged() const override { damaged_.store(true, std::memory_order_relaxed); }
    // Set once a read found the file changed under the program.
    bool damaged() const { return damaged_.load(std::memory_order_relaxed); }

    DeckFile(FileDescriptor fd, QString path, QString deckPath);

private:
    FileDescriptor fd_;
    FileStamp stamp_;
    const QString path_;
    const QString deckPath_;
    QString title_;
    mutable std::atomic<bool> damaged_{false};
};
