#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The reply file of the manual transfer, read back (the prompt is written by writeUserFile).
namespace ai_transfer_files {

constexpr qint64 kMaxReplyFile = 4'000'000;

// At most `limit` + 1 bytes of the device, so that a caller can tell a device over the limit
// without holding all of it.
QByteArray readBounded(QIODevice& device, qint64 limit);

// The bytes of a reply file: FormatError "Datoteka odgovora je prevelika." when it holds more
// than kMaxReplyFile bytes, by its size or by what reading finds; only regular files are read.
// Other failures are plain errors.
QByteArray readReply(const QString& path);

}  // namespace ai_transfer_files
