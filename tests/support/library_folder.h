#pragma once

#include "data/store/file_library_repository.h"

#include <QByteArray>
#include <QDir>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A library folder in a temporary directory, with a store on it whose clock the test sets.
class LibraryFolder {
public:
    // In a new temporary folder below `base`.
    explicit LibraryFolder(const QString& base = QDir::tempPath());

    QString path() const { return root_.path() + QStringLiteral("/library"); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }

    bool exists(const QString& name) const;
    // The bytes of a file, or "<missing>".
    QByteArray contents(const QString& name) const;
    void put(const QString& name, const QByteArray& bytes) const;
    void remove(const QString& name) const;
    // Turns over every bit of the byte at `at` of a file, in place: damage only a check of its
    // contents finds. False when the file has no such byte.
    [[nodiscard]] bool flipByte(const QString& name, qint64 at) const;
    QStringList names() const;

    // A new store on the folder with the test's clock, as after a restart.
    std::unique_ptr<FileLibraryRepository> openStore();
    // The same, keeping what it checked in `checkedDecksFile`, as the program does.
    std::unique_ptr<FileLibraryRepository> openStoreKeepingChecks();
    QString checkedDecksFile() const { return root_.path() + QStringLiteral("/checked_decks.json"); }

    UtcTime now = UtcTime::fromMillis(1'746'093'600'000);  // 2025-05-01T10:00:00Z

private:
    QTemporaryDir root_;
};

// The store's tests: a store on a fresh library folder.
class LibraryStoreTest : public ::testing::Test {
protected:
    LibraryFolder folder_;
    std::unique_ptr<FileLibraryRepository> store_ = folder_.openStore();
};

template <typename T>
T await(QFuture<T> future) {
    return future.result();
}
inline void await(QFuture<void> future) { future.waitForFinished(); }
