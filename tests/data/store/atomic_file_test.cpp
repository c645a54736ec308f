#include "data/store/atomic_file.h"
#include "data/file_system_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll();
    }
    static void put(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, FirstWriteLeavesNoCompanionsAndLaterWritesKeepThePreviousVersion) {
    const QString file = path("library/deep/a.json");
    AtomicFile::write(file, "one");
    EXPECT_EQ(contents(file), "one");
    EXPECT_FALSE(QFile::exists(file + ".bak"));
    EXPECT_FALSE(QFile::exists(file + ".tmp"));

    AtomicFile::write(file, "two");
    AtomicFile::write(file, "three");
    EXPECT_EQ(contents(file), "three");
    EXPECT_EQ(contents(file + ".bak"), "two");
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

TEST_F(AtomicFileTest, StalePartialTemporaryIsReplaced) {
    const QString file = path("a.json");
    AtomicFile::write(file, "good");
    put(file + ".tmp", "half-written garbage that is longer than the new content");
    AtomicFile::write(file, "new");
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(contents(file + ".bak"), "good");
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

TEST_F(AtomicFileTest, FileThatFailsTheCheckDoesNotReplaceTheBackup) {
    const QString file = path("a.json");
    const auto decodes = [](const QByteArray& current) { return current.startsWith("ok"); };
    AtomicFile::write(file, "ok 1", decodes);
    AtomicFile::write(file, "ok 2", decodes);
    put(file, "damaged");

    AtomicFile::write(file, "ok 3", decodes);
    EXPECT_EQ(contents(file), "ok 3");
    EXPECT_EQ(contents(file + ".bak"), "ok 1") << "the good backup was overwritten by a damaged file";

    AtomicFile::write(file, "ok 4", decodes);
    EXPECT_EQ(contents(file + ".bak"), "ok 3");
}

TEST_F(AtomicFileTest, FailuresRaiseTheSystemTextWithThePath) {
    put(path("plain"), "x");
    // A folder below a regular file cannot be made (permissions do not stop root).
    try {
        AtomicFile::write(path("plain/sub/a.json"), "bytes");
        FAIL() << "no failure";
    } catch (const FileSystemError& e) {
        EXPECT_TRUE(e.message().contains(path("plain/sub"))) << e.message().toStdString();
    }
    EXPECT_EQ(contents(path("plain")), "x");
}

TEST_F(AtomicFileTest, ReadGivesNoneForAbsentOrNonRegularFilesAndStopsAtTheLimit) {
    EXPECT_FALSE(AtomicFile::read(path("missing")).has_value());
    EXPECT_FALSE(AtomicFile::read(path("missing/below")).has_value());
    QDir(dir_.path()).mkdir("folder.json");
    EXPECT_FALSE(AtomicFile::read(path("folder.json")).has_value());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    EXPECT_FALSE(AtomicFile::read(path("pipe.json")).has_value()) << "a pipe must not be read";
    EXPECT_FALSE(AtomicFile::isFile(path("pipe.json")));

    put(path("ten"), "0123456789");
    int tooLarge = 0;
    const auto refuse = [&] {
        ++tooLarge;
        throw std::runtime_error("too large");
    };
    EXPECT_EQ(AtomicFile::read(path("ten"), 10, refuse).value(), "0123456789");
    EXPECT_THROW(AtomicFile::read(path("ten"), 9, refuse), std::runtime_error);
    EXPECT_EQ(tooLarge, 1);
}

TEST_F(AtomicFileTest, RemoveTakesEveryCompanionAndToleratesMissingOnes) {
    const QString file = path("a.json");
    AtomicFile::write(file, "1");
    AtomicFile::write(file, "2");
    put(file + ".tmp", "partial");
    AtomicFile::removeWithCompanions(file);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".bak"));
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
    EXPECT_NO_THROW(AtomicFile::removeWithCompanions(file));
}

}  // namespace
