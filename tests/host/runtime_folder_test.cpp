/*
 * Checks how the private runtime folder is chosen from $XDG_RUNTIME_DIR and how a folder is made
 * private. A directory closed to others is used, with a subfolder of mode 0700; an open, empty or
 * relative one is passed over for a private folder elsewhere. The variable belongs to the whole
 * process, so a guard object puts it back at the end of its scope.
 */
#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    // Zeroed first, so a path that cannot be read gives mode 0 and fails the checks for 0700.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Points $XDG_RUNTIME_DIR elsewhere for one test.
class RuntimeDir {
public:
    explicit RuntimeDir(const QByteArray& value) : saved_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", saved_); }

private:
    QByteArray saved_;
};

TEST(RuntimeFolder, UsesAPrivateRuntimeDirectory) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    RuntimeDir runtime(dir.path().toUtf8());
    const std::optional<QString> folder = privateRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.path() + "/skribbets");
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST(RuntimeFolder, ARuntimeDirectoryOthersCanEnterIsNotUsed) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // Three unusable values: a folder that others can enter, an empty value and a relative path.
    // The guard lives for one round, so each starts from the original value.
    for (const QByteArray& value : {dir.path().toUtf8(), QByteArray(), QByteArray("relative/run")}) {
        RuntimeDir runtime(value);
        const std::optional<QString> folder = privateRuntimeFolder();
        ASSERT_TRUE(folder) << value.constData();
        EXPECT_FALSE(folder->startsWith(dir.path())) << folder->toStdString();
        EXPECT_EQ(modeOf(*folder), 0700u);
        EXPECT_EQ(modeOf(QFileInfo(*folder).path()), 0700u);
    }
}

TEST(RuntimeFolder, NarrowsAFolderOfOursAndRefusesASymlink) {
    QTemporaryDir dir;
    const QString wide = dir.filePath("wide");
    ASSERT_TRUE(QDir().mkdir(wide));
    ASSERT_EQ(::chmod(QFile::encodeName(wide).constData(), 0777), 0);
    EXPECT_TRUE(ensurePrivateFolder(wide));
    EXPECT_EQ(modeOf(wide), 0700u);

    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(wide, link));
    // The target is already private by now, so the refusal can only come from the path being a
    // link.
    EXPECT_FALSE(ensurePrivateFolder(link));
    // A folder whose parent does not exist is refused too.
    EXPECT_FALSE(ensurePrivateFolder(dir.filePath("missing/parent")));
}

}  // namespace
