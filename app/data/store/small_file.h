#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the small settings files beside the library (AtomicFile::replace writes them).

// The bytes of a regular file of at most `maxBytes`; none when the path is missing, not a regular
// file (a folder, a FIFO), longer, or unreadable.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes);
