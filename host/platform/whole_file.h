#pragma once

#include <QByteArray>
#include <QString>

// Whole files of the host's own, written and read with plain system calls (no link followed).

// Writes `bytes` over the file at `path` (a regular file of ours; no link is followed).
bool writeWholeFile(const QString& path, const QByteArray& bytes);

// Reads a regular file whole; none when it cannot be opened or is larger than `maxBytes`.
bool readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes);
