/*
 * Reads, damages and lists a library's files directly on disk, beside the stores it opens on the
 * same folder. The stores read the folder's clock through a captured pointer, so the folder must
 * outlive them.
 */
#include "support/library_folder.h"

#include <QDir>
#include <QFile>

LibraryFolder::LibraryFolder(const QString& base) : root_(base + QStringLiteral("/skrib-library-XXXXXX")) {}

bool LibraryFolder::exists(const QString& name) const { return QFile::exists(file(name)); }

QByteArray LibraryFolder::contents(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<missing>");
    return f.readAll();
}

bool LibraryFolder::flipByte(const QString& name, qint64 at) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at)) return false;
    // Reading moves the position on, so a second seek is needed to overwrite the same byte; 0x41
    // becomes 0xBE.
    const QByteArray was = f.read(1);
    if (was.size() != 1 || !f.seek(at)) return false;
    return f.write(QByteArray(1, char(~was.at(0)))) == 1;
}

void LibraryFolder::put(const QString& name, const QByteArray& bytes) const {
    // The library folder lies below the temporary one and may not exist yet.
    QDir().mkpath(path());
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file(name)));
}

void LibraryFolder::remove(const QString& name) const { QFile::remove(file(name)); }

QStringList LibraryFolder::names() const {
    return QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::unique_ptr<FileLibraryRepository> LibraryFolder::openStore() {
    // Reads now at each call, so changing it also affects a store already open.
    return std::make_unique<FileLibraryRepository>(path(), [this] { return now; });
}

std::unique_ptr<FileLibraryRepository> LibraryFolder::openStoreKeepingChecks() {
    return std::make_unique<FileLibraryRepository>(path(), [this] { return now; }, checkedDecksFile());
}
