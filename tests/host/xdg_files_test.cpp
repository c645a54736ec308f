#include "platform/xdg_files.h"

#include "support/child_processes.h"
#include "support/stand_in_program.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DesktopExec, QuotesEveryArgumentAndEscapesForBothSyntaxes) {
    struct Case {
        QString argument;
        // One backslash in the argument becomes four: quoting makes it two, the string syntax
        // doubles both. An empty text means the argument is refused, as with a newline or a tab.
        QString expected;
    };
    const Case cases[] = {
        {"/usr/bin/skribbets", R"("/usr/bin/skribbets")"},
        {"/opt/my apps/skribbets", R"("/opt/my apps/skribbets")"},
        // `"`, "`", "$" and "\" get a backslash inside the quotes; the file's string syntax
        // doubles each backslash again. "%" is doubled for the Exec key's field codes.
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b$c", R"("/a\\`b\\$c")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {QString::fromUtf8("/home/šime/skribbets"), QString::fromUtf8(R"("/home/šime/skribbets")")},
        {"/a\nb", ""},
        {"/a\tb", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(xdg::quotedExecArgument(c.argument), c.expected) << c.argument.toStdString();
}

// Sets a file's modification time, so a test needs no pause for the clock to move on (file systems
// keep times as coarse as whole seconds).
bool setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    // ReadWrite leaves the contents alone, where WriteOnly by itself would empty the file before
    // its time is set.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

TEST(XdgFiles, WritesOnlyWhatChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/c.txt");
    EXPECT_EQ(xdg::writeFileIfChanged(path, "one"), xdg::WriteResult::Written);
    // An hour back and in whole seconds: a rewrite would move the time visibly, and a file system
    // with coarse times still returns exactly this value.
    const QDateTime written = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    ASSERT_TRUE(setModified(path, written));
    EXPECT_EQ(xdg::writeFileIfChanged(path, "one"), xdg::WriteResult::Unchanged);
    EXPECT_EQ(QFileInfo(path).lastModified(), written) << "not written again";
    EXPECT_EQ(xdg::writeFileIfChanged(path, "two"), xdg::WriteResult::Written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "two");
}

TEST(XdgFiles, WriteBelowARegularFileFails) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    // Opening for writing creates the file, so the path below needs a folder where a regular file
    // stands.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(xdg::writeFileIfChanged(dir.filePath("file/x.txt"), "x"), xdg::WriteResult::Failed);
}

TEST(XdgFiles, ADatabaseIsStaleWhenMissingOrOlderThanItsSource) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source"), output = dir.filePath("output");
    const QDateTime hourAgo = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    ASSERT_EQ(xdg::writeFileIfChanged(source, "s"), xdg::WriteResult::Written);
    ASSERT_TRUE(setModified(source, hourAgo));
    EXPECT_TRUE(xdg::isStale(output, source));
    ASSERT_EQ(xdg::writeFileIfChanged(output, "o"), xdg::WriteResult::Written);
    ASSERT_TRUE(setModified(output, hourAgo.addSecs(10)));
    EXPECT_FALSE(xdg::isStale(output, source));
    // The text has to differ: writing "s" again would give Unchanged and leave the source older
    // than the output.
    ASSERT_EQ(xdg::writeFileIfChanged(source, "s2"), xdg::WriteResult::Written);
    EXPECT_TRUE(xdg::isStale(output, source)) << "the source written now is newer";
}

TEST(XdgFiles, AMissingToolIsNoFailureButAFailingOneIs) {
    // Made before any tool starts, since it notes the children already there and counts just the
    // later ones.
    ChildProcessWatch children;
    StandInPath path;
    StandInProgram works("update-desktop-database", path);
    StandInProgram fails("update-mime-database", path);
    ASSERT_TRUE(works.isValid() && fails.isValid());
    fails.exitWith(1);
    EXPECT_TRUE(xdg::runToolIfPresent("xdg-icon-resource", {})) << "not on the path";
    EXPECT_TRUE(xdg::runToolIfPresent("update-desktop-database", {"/x"}));
    EXPECT_FALSE(xdg::runToolIfPresent("update-mime-database", {"/x"}));
    EXPECT_EQ(works.runs(), (QList<QStringList>{{"/x"}}));
    EXPECT_TRUE(children.allEnded());
}

}  // namespace
