/*
 * Writes a user's file over an earlier one and checks that the outcome is whole or nothing: the
 * new bytes under the old permissions, or the old file untouched and no temporary file beside it.
 * SetUp places the earlier file, a test calls writeUserFile, and contents() and entries() then
 * show the state of the folder. Failures are looked at in two forms, the error's own text and the
 * sentence made for the user.
 */
#include "data/failure_sentence.h"
#include "data/file_system_error.h"
#include "data/transfer/user_file.h"
#include "support/error_of.h"
#include "support/full_disk.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// A folder holding the user's earlier file, which every failed write must leave as it was.
class UserFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so dir has to stay declared above it.
    const QString target = dir.filePath("Skup.skribbet");

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        put(target, "the learner's earlier export");
    }

    // The file is closed when this returns, so its bytes can be read back at once. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The marker keeps a file that can't be opened apart from an empty one, which gives an empty
    // array.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden files are listed because a temporary companion may begin with a dot. QDir sorts by
    // name by default, so the lists can be compared directly.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    // What `write` raised: the FileSystemError's text, or a note of anything else.
    static QString failureOf(const std::function<void()>& write) { return errorOf<FileSystemError>(write); }
    // What the learner is told of the failure of `write`.
    static QString sentenceOf(const std::function<void()>& write) {
        try {
            write();
        } catch (const std::exception& e) {
            return failureSentence(e);
        }
        return QStringLiteral("(no error)");
    }
};

TEST_F(UserFileTest, ReplacesTheFileWholeKeepingItsPermissionsAndLeavesNoCompanion) {
    // Much longer than the new text: if the write only overwrote the beginning, the rest of these
    // bytes would show up in the comparison.
    put(target, QByteArray(50'000, 'o'));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    writeUserFile(target, "Upute čćž");
    EXPECT_EQ(contents(target), QByteArray("Upute čćž"));
    // 0640 is read and write for the owner and read for the group. Qt reports the current user's
    // rights as well, and since that user owns the file, the two User flags repeat the owner's.
    EXPECT_EQ(QFile::permissions(target),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                  QFileDevice::ReadGroup);
    EXPECT_EQ(entries(), QStringList{"Skup.skribbet"});

    // A new file beside it.
    writeUserFile(dir.filePath("novi.txt"), "");
    EXPECT_EQ(contents(dir.filePath("novi.txt")), QByteArray());
}

TEST_F(UserFileTest, AFullDiskLeavesTheEarlierFileAndNoTemporaryFile) {
    // The lambda bounds the life of the full disk, so it is over before the checks below run. If
    // it couldn't be armed, the null string returned can't match the expected sentence.
    const QString failure = [&] {
        const FullDisk full;
        return full.armed() ? sentenceOf([&] { writeUserFile(target, QByteArray(64 * 1024, 'n')); }) : QString();
    }();
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(failure, "Na disku nema dovoljno slobodnog prostora za „" + target + "”.");
    EXPECT_EQ(contents(target), "the learner's earlier export");
    EXPECT_EQ(entries(), QStringList{"Skup.skribbet"});
}

TEST_F(UserFileTest, APlaceThatCannotTakeTheFileIsReportedAndChangesNothing) {
    struct Case {
        const char* name;
        QString path;
        QString sentence;
    };
    // A folder under the chosen name that holds a file: nothing can be renamed over it.
    const QString folder = dir.filePath("Mapa.skribbet");
    ASSERT_TRUE(QDir().mkpath(folder));
    put(folder + "/unutra.txt", "inside");
    const Case cases[] = {
        {"missing folder", dir.filePath("nema/Skup.skribbet"),
         "Datoteka ili mapa „" + dir.filePath("nema/Skup.skribbet") + "” ne postoji."},
        {"a folder in the way", folder, "„" + folder + "” je mapa, a ne datoteka."},
    };
    // Each write is tried twice, once for each form of its failure, so a first try that left
    // something behind could show up in the second.
    for (const Case& c : cases) {
        const QString failure = failureOf([&] { writeUserFile(c.path, "new bytes"); });
        EXPECT_TRUE(failure.startsWith(c.path + ": ")) << c.name << ": " << failure.toStdString();
        EXPECT_EQ(sentenceOf([&] { writeUserFile(c.path, "new bytes"); }), c.sentence) << c.name;
    }
    EXPECT_EQ(contents(folder + "/unutra.txt"), "inside");
    EXPECT_EQ(contents(target), "the learner's earlier export");
    // Neither the missing folder nor a temporary file has been created by the failed writes.
    EXPECT_EQ(entries(), (QStringList{"Mapa.skribbet", "Skup.skribbet"}));
}

}  // namespace
