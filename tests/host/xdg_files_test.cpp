#include "platform/xdg_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(DesktopExec, QuotesEveryArgumentAndEscapesForBothSyntaxes) {
    struct Case {
        QString argument;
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

TEST(XdgFiles, WritesOnlyWhatChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/c.txt");
    EXPECT_EQ(xdg::writeFileIfChanged(path, "one"), xdg::WriteResult::Written);
    const QDateTime written = QFileInfo(path).lastModified();
    QThread::msleep(20);
    EXPECT_EQ(xdg::writeFileIfChanged(path, "one"), xdg::WriteResult::Unchanged);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_EQ(xdg::writeFileIfChanged(path, "two"), xdg::WriteResult::Written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "two");
}

TEST(XdgFiles, WriteBelowARegularFileFails) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(xdg::writeFileIfChanged(dir.filePath("file/x.txt"), "x"), xdg::WriteResult::Failed);
}

TEST(XdgFiles, ADatabaseIsStaleWhenMissingOrOlderThanItsSource) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source"), output = dir.filePath("output");
    ASSERT_EQ(xdg::writeFileIfChanged(source, "s"), xdg::WriteResult::Written);
    EXPECT_TRUE(xdg::isStale(output, source));
    QThread::msleep(20);
    ASSERT_EQ(xdg::writeFileIfChanged(output, "o"), xdg::WriteResult::Written);
    EXPECT_FALSE(xdg::isStale(output, source));
    QThread::msleep(20);
    ASSERT_EQ(xdg::writeFileIfChanged(source, "s2"), xdg::WriteResult::Written);
    EXPECT_TRUE(xdg::isStale(output, source));
}

TEST(XdgFiles, AMissingToolIsNoFailureButAFailingOneIs) {
    EXPECT_TRUE(xdg::runToolIfPresent("skribbets-no-such-tool", {}));
    EXPECT_TRUE(xdg::runToolIfPresent("true", {}));
    EXPECT_FALSE(xdg::runToolIfPresent("false", {}));
}

}  // namespace
