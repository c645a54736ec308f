/*
 * Exercises AtomicFile on real files in a temporary folder, with a ".tmp" companion that exists
 * only during a write and a ".bak" that holds the previous version. The write tests check which
 * content ends up in which of the three files after success, damage, a full disk or an overlapping
 * clean-up. The read tests check when a file gives way to its backup and how the result says so.
 * Two parameterised suites run one body over several ways of writing and over the states of file
 * and backup.
 */
#include "data/store/atomic_file.h"
#include "data/file_system_error.h"
#include "support/full_disk.h"
#include "support/gate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    // The marker keeps a file that cannot be opened apart from an empty one, which gives empty
    // bytes.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll();
    }
    // Writes directly, without AtomicFile, so a test can plant damage, a backup or a leftover
    // without creating companions. The data is flushed and the file closed when f goes out of
    // scope.
    static void put(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        // A failing ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Each test gets a new fixture object, so it starts in an empty folder that is deleted along
    // with the object.
    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, FirstWriteLeavesNoCompanionsAndLaterWritesKeepThePreviousVersion) {
    // Neither folder exists yet, so the first write has to create both.
    const QString file = path("library/deep/a.json");
    AtomicFile::write(file, "one");
    EXPECT_EQ(contents(file), "one");
    // With no earlier version there is nothing to back up. From then on the backup trails by one
    // step: after "one", "two", "three" it holds "two", and "one" is gone.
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
    // Longer than the next content, so reusing this file without truncating it would leave its
    // tail behind "new".
    put(file + ".tmp", "half-written garbage that is longer than the new content");
    AtomicFile::write(file, "new");
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(contents(file + ".bak"), "good");
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

TEST_F(AtomicFileTest, FileThatFailsTheCheckDoesNotReplaceTheBackup) {
    const QString file = path("a.json");
    // The check is handed the bytes now in the file, not the new ones. It decides whether the
    // present version is good enough to become the backup.
    const auto decodes = [](const QByteArray& current) { return current.startsWith("ok"); };
    AtomicFile::write(file, "ok 1", decodes);
    AtomicFile::write(file, "ok 2", decodes);
    // At this point the backup is "ok 1" and "ok 2" is lost. The write of "ok 3" finds "damaged",
    // fails the check and leaves the backup alone. The next write finds "ok 3", which passes and
    // replaces it.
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
        // The text must name the folder that could not be made, so a user can see which place is
        // meant.
        EXPECT_TRUE(e.message().contains(path("plain/sub"))) << e.message().toStdString();
    }
    EXPECT_EQ(contents(path("plain")), "x");
}

// Absence is no error for read: a missing file, a missing parent, a folder and a pipe give an
// empty optional. Only a file over the limit calls the caller's function.
TEST_F(AtomicFileTest, ReadGivesNoneForAbsentOrNonRegularFilesAndStopsAtTheLimit) {
    EXPECT_FALSE(AtomicFile::read(path("missing")).has_value());
    EXPECT_FALSE(AtomicFile::read(path("missing/below")).has_value());
    QDir(dir_.path()).mkdir("folder.json");
    EXPECT_FALSE(AtomicFile::read(path("folder.json")).has_value());
    // A plain open of a pipe for reading waits until someone opens it for writing, so a read that
    // did not look at the file type first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    EXPECT_FALSE(AtomicFile::read(path("pipe.json")).has_value()) << "a pipe must not be read";
    EXPECT_FALSE(AtomicFile::isFile(path("pipe.json")));

    put(path("ten"), "0123456789");
    int tooLarge = 0;
    // What this throws passes through read to the caller.
    const auto refuse = [&] {
        ++tooLarge;
        throw std::runtime_error("too large");
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9. The
    // counter ends at 1, which shows that the first read did not call refuse.
    EXPECT_EQ(AtomicFile::read(path("ten"), 10, refuse).value(), "0123456789");
    EXPECT_THROW(AtomicFile::read(path("ten"), 9, refuse), std::runtime_error);
    EXPECT_EQ(tooLarge, 1);
}

TEST_F(AtomicFileTest, RemoveTakesEveryCompanionAndToleratesMissingOnes) {
    const QString file = path("a.json");
    AtomicFile::write(file, "1");
    AtomicFile::write(file, "2");
    // Planted by hand, since a successful write leaves no temporary file to remove.
    put(file + ".tmp", "partial");
    AtomicFile::removeWithCompanions(file);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".bak"));
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
    EXPECT_NO_THROW(AtomicFile::removeWithCompanions(file));
}

// A write that fails takes its temporary companion with it: on a full disk a leftover would keep
// the room the user frees, and every later write would fail the same way.
struct FailedWrite {
    const char* name;
    std::function<void(const QString& file, const QByteArray& bytes)> write;
};
// Without this, GoogleTest prints the raw bytes of the struct in its messages. It is found by
// argument-dependent lookup and so must stay in the struct's namespace.
void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }

class AtomicFileFailedWriteTest : public AtomicFileTest, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(AtomicFileFailedWriteTest, LeavesTheFileAsItWasAndNoTemporary) {
    const QString file = path("a.json");
    AtomicFile::write(file, "first");
    AtomicFile::write(file, "second");
    // Twice the room FullDisk leaves, so the write cannot fit while that object lives.
    const QByteArray tooLarge(2 * FullDisk::kRoom, 'x');
    {
        // The shortage lasts for this block only, so the checks and the repeated write below run
        // with room again.
        const FullDisk full;
        // If the shortage were not in force the write would succeed, and the missing exception
        // would point to the wrong cause.
        ASSERT_TRUE(full.armed());
        EXPECT_THROW(GetParam().write(file, tooLarge), FileSystemError);
    }
    EXPECT_EQ(contents(file), "second");
    EXPECT_FALSE(QFile::exists(file + ".tmp")) << "the failed write left its temporary companion";
    // With room again, the same write goes through.
    GetParam().write(file, tooLarge);
    EXPECT_EQ(contents(file), tooLarge);
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AtomicFileFailedWriteTest,
    ::testing::Values(
        FailedWrite{"write", [](const QString& f, const QByteArray& b) { AtomicFile::write(f, b); }},
        FailedWrite{"writeChecked",
                    [](const QString& f, const QByteArray& b) {
                        // Accepts whatever is there, so this case differs from the plain write
                        // only in going through the check.
                        AtomicFile::write(f, b, [](const QByteArray&) { return true; });
                    }},
        FailedWrite{"replace", [](const QString& f, const QByteArray& b) { AtomicFile::replace(f, b); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A backup copy that does not fit either: neither the backup nor the file is touched.
TEST_F(AtomicFileTest, ABackupCopyThatFailsLeavesNoTemporary) {
    const QString file = path("a.json");
    const QByteArray large(2 * FullDisk::kRoom, 'a');
    AtomicFile::write(file, "old");
    // Replaces "old" behind AtomicFile's back, so there is a large present file and still no
    // backup. The new content is three bytes; it is the copy of the large file that runs out of
    // room.
    put(file, large);
    {
        const FullDisk full;
        ASSERT_TRUE(full.armed());
        EXPECT_THROW(AtomicFile::write(file, "new"), FileSystemError);
    }
    EXPECT_EQ(contents(file), large);
    EXPECT_FALSE(QFile::exists(file + ".bak"));
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

// The function returns true only when it removed the file. It says false both for a file that is
// not there and for one a write is using.
TEST_F(AtomicFileTest, ALeftoverTemporaryIsRemovedUnlessAWriteIsUsingIt) {
    const QString file = path("a.json");
    put(file + ".tmp", "left by a write that was cut off");
    EXPECT_TRUE(AtomicFile::removeUnusedTemporary(file + ".tmp"));
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
    EXPECT_FALSE(AtomicFile::removeUnusedTemporary(file + ".tmp"));

    // A write under way on another thread, held while it checks the present file: its temporary stays.
    AtomicFile::write(file, "old");
    // The first gate reports that the writer has reached its check, and the second holds it there.
    // Both are captured by reference and must outlive the thread, which the join below ensures.
    Gate checking;
    Gate carryOn;
    std::thread writer([&] {
        AtomicFile::write(file, "new", [&](const QByteArray&) {
            checking.open();
            static_cast<void>(carryOn.wait());
            return true;
        });
    });
    // Kept in a variable and checked with EXPECT, because an ASSERT would return here and destroy
    // a thread that has not been joined, which ends the whole program.
    const bool reached = checking.wait();
    EXPECT_TRUE(reached);
    if (reached) {
        // Planted by the test, so the outcome does not depend on whether the writer has already
        // made its temporary file at this stage.
        put(file + ".tmp", "in use");
        EXPECT_FALSE(AtomicFile::removeUnusedTemporary(file + ".tmp"));
        EXPECT_TRUE(QFile::exists(file + ".tmp"));
    }
    // Opened even when the check was not reached, or the join could wait forever on a writer held
    // at the gate.
    carryOn.open();
    writer.join();
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(contents(file + ".bak"), "old");
    EXPECT_FALSE(QFile::exists(file + ".tmp"));
}

// What the reader of a file with its backup gives, for every state of the two.
struct BackedRead {
    const char* name;
    const char* file;    // nullptr: missing; "bad": fails the check
    const char* backup;  // the same
    // Tells where the value came from, and when there is none, whether nothing existed or what
    // existed could not be used.
    AtomicFile::Found found;
    const char* value;   // nullptr: none
};
void PrintTo(const BackedRead& c, std::ostream* os) { *os << c.name; }

class AtomicFileBackedReadTest : public AtomicFileTest, public ::testing::WithParamInterface<BackedRead> {};

TEST_P(AtomicFileBackedReadTest, ReadsTheFileElseItsBackup) {
    const BackedRead& c = GetParam();
    const QString file = path("a.json");
    // A null pointer leaves the file out altogether, which is a different state from a file with
    // bad content.
    if (c.file) put(file, c.file);
    if (c.backup) put(file + ".bak", c.backup);
    // Signals damage by throwing. The reader has to catch that and try the backup, so the
    // exception must not reach this test.
    const auto decode = [](const QByteArray& bytes) {
        if (!bytes.startsWith("ok")) throw std::runtime_error("damaged");
        return QString::fromUtf8(bytes);
    };
    const AtomicFile::Read<QString> read = AtomicFile::readDecoded(file, decode);
    EXPECT_EQ(read.found, c.found);
    // The null pointer is turned into nullopt explicitly; converted to a QString it would be an
    // empty text and count as a value.
    EXPECT_EQ(read.value, c.value ? std::optional<QString>(c.value) : std::nullopt);
    EXPECT_EQ(read.fromBackup(), c.found == AtomicFile::Found::BackupOfMissing ||
                                     c.found == AtomicFile::Found::BackupOfFailed);
    // Reading changes nothing.
    EXPECT_EQ(contents(file), c.file ? QByteArray(c.file) : QByteArray("<missing>"));
}

using Found = AtomicFile::Found;
// Nothing is expected only when both are missing; a missing file beside a bad backup is Failed,
// because something was there and could not be used. A good file wins whatever its backup holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileBackedReadTest,
    ::testing::Values(BackedRead{"neither", nullptr, nullptr, Found::Nothing, nullptr},
                      BackedRead{"good", "ok new", "ok old", Found::File, "ok new"},
                      BackedRead{"goodWithoutBackup", "ok new", nullptr, Found::File, "ok new"},
                      BackedRead{"goodBesideABadBackup", "ok new", "bad", Found::File, "ok new"},
                      BackedRead{"missing", nullptr, "ok old", Found::BackupOfMissing, "ok old"},
                      BackedRead{"bad", "bad", "ok old", Found::BackupOfFailed, "ok old"},
                      BackedRead{"badAndBadBackup", "bad", "bad", Found::Failed, nullptr},
                      BackedRead{"badWithoutBackup", "bad", nullptr, Found::Failed, nullptr},
                      BackedRead{"missingAndBadBackup", nullptr, "bad", Found::Failed, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot even be read (a folder in its place) fails like a damaged one.
TEST_F(AtomicFileTest, AFileThatCannotBeReadGivesWayToItsBackup) {
    const QString file = path("a.json");
    put(file + ".bak", "ok old");
    ASSERT_TRUE(QDir(dir_.path()).mkpath("a.json/inside"));
    // AtomicFile::read gives none for a folder instead of failing, so this reader throws for the
    // main file to stand for a read error. The result must then be BackupOfFailed and not
    // BackupOfMissing. The flag tells the reader which of the two it is asked for.
    const auto read = AtomicFile::readWithBackup(file, [](const QString& candidate, bool isBackup) {
        if (!isBackup) throw FileSystemError(candidate, EISDIR);
        return AtomicFile::read(candidate);
    });
    EXPECT_EQ(read.found, Found::BackupOfFailed);
    EXPECT_EQ(read.value, QByteArray("ok old"));
}

}  // namespace
