#pragma once

#include <QString>

#include <stdexcept>

// A file as the share targets take it: its absolute path with every link resolved.
struct StorageFile {
    QString path;
};

// A failure of the desktop's file services, with a 32-bit failure code (a system error number
// in the low 16 bits of 0x8007xxxx, the common form of such codes) and the system's text.
class StorageError : public std::runtime_error {
public:
    StorageError(quint32 code, const QString& message);
    // From a system error number (errno).
    static StorageError fromErrno(int error);
    quint32 code() const { return code_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    quint32 code_;
};

// Resolves an existing regular file that this user can read. Blocking (the file may sit on a
// slow or hanging mount): call it from a worker. Raises StorageError.
StorageFile storageFileFromPath(const QString& path);
