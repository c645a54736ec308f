#pragma once

#include <QByteArray>
#include <QString>

// A file the user picked or the host handed over: its path, its name with the extension and its
// size as the file system declares it.
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;

    // The file at `path` as stat(2) describes it (links followed). Raises FileSystemError with the
    // system's text when nothing is there.
    static PickedFile at(const QString& path);
};

// The bytes of a picked regular file of at most `limit` bytes. A declared size above the limit
// fails before anything is read, a file that grows past it while it is read fails at that piece:
// both with the FormatError "Odabrana datoteka je prevelika.". Anything that is not a regular file
// (a folder, a FIFO, a device) is refused without a blocking open or read; that and every read
// failure raise FileSystemError.
QByteArray readPickedFile(const PickedFile& file, qint64 limit);
