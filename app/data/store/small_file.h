#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and replacing the small settings files beside the library.

// The bytes of a regular file of at most `maxBytes`; none when the path is missing, not a regular
// file (a folder, a FIFO), longer, or unreadable.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes);

// Creates the parent folders, writes `bytes` to the path with ".tmp" appended, flushes it to the disk
// and renames it over the path (rename(2) replaces an existing file atomically). Raises
// std::system_error on any failure; a ".tmp" left behind is replaced by the next write.
void writeFileReplacing(const QString& path, const QByteArray& bytes);
