/*
 * Checks the two small JSON settings files, the introduction flag and the mascot selection, by
 * writing bytes to a temporary folder, running a store on them and comparing the result and the
 * file left behind. Unreadable or invalid content counts as nothing saved in both stores. They
 * differ when a write fails: marking the introduction reports it through the future, while drawing
 * mascots still gives a selection.
 */
#include "data/store/file_introduction_store.h"
#include "data/store/file_mascot_store.h"
#include "support/mascot_samples.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <system_error>

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // The file is flushed and closed when f goes out of scope, so a store opened after this call
    // sees all the bytes.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        // A marker text instead of an empty array keeps a missing file distinct from an empty one
        // in a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // A path below a regular file: every write there fails, even as root.
    QString unwritable(const QString& name) const {
        // Permission bits would not stop root, but a path that runs through a regular file cannot
        // be created by anyone.
        write("blocker", "x");
        return path("blocker/" + name);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsStoreTest, IntroductionIsSeenOnceMarked) {
    // The "support" folder does not exist yet, so marking has to create it as well as the file.
    FileIntroductionStore store(path("support/introduction.json"));
    EXPECT_FALSE(store.hasSeenIntroduction().result());
    store.markIntroductionSeen().waitForFinished();
    EXPECT_EQ(read("support/introduction.json"), QByteArray(R"({"introductionVersion":1})"));
    EXPECT_FALSE(QFile::exists(path("support/introduction.json.tmp")));
    EXPECT_TRUE(store.hasSeenIntroduction().result());
}

TEST_F(SettingsStoreTest, IntroductionFlagMustBeAnIntegerOfAtLeastOne) {
    QByteArray longest = R"({"introductionVersion":1})";
    // Trailing blanks are valid JSON, so the padded text stays correct: 25 bytes of content and
    // 4071 blanks make 4096. One more blank is then refused for its size alone.
    longest.append(QByteArray(4096 - longest.size(), ' '));
    struct Case { const char* name; QByteArray content; bool seen; };
    // Each refused row breaks one rule. The number 1.0 equals 1 but is not written as an integer,
    // and the bad UTF-8 row carries a proper version 1 next to an invalid key.
    const Case cases[] = {
        {"version 1", R"({"introductionVersion":1})", true},
        {"version 2", R"({"introductionVersion":2})", true},
        {"4096 bytes", longest, true},
        {"4097 bytes", longest + " ", false},
        {"version 0", R"({"introductionVersion":0})", false},
        {"version 1.0", R"({"introductionVersion":1.0})", false},
        {"version as text", R"({"introductionVersion":"1"})", false},
        {"a list", "[1]", false},
        {"no key", "{}", false},
        {"not JSON", "{introductionVersion:1}", false},
        {"bad UTF-8", "{\"x\xC0\x80\":1,\"introductionVersion\":1}", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        write("introduction.json", c.content);
        EXPECT_EQ(FileIntroductionStore(path("introduction.json")).hasSeenIntroduction().result(), c.seen) << c.name;
    }
}

TEST_F(SettingsStoreTest, IntroductionFlagThatIsNoFileReadsAsNotSeen) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));
    EXPECT_FALSE(FileIntroductionStore(path("folder.json")).hasSeenIntroduction().result());
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that did not
    // look at the file type first would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.json")).constData(), 0600), 0);
    EXPECT_FALSE(FileIntroductionStore(path("fifo.json")).hasSeenIntroduction().result());
}

TEST_F(SettingsStoreTest, MarkingReplacesAnOldFileAndReportsFailures) {
    write("introduction.json", R"({"introductionVersion":0,"old":true})");
    // A leftover from an interrupted write must neither block the new one nor leak into it.
    write("introduction.json.tmp", "half a write");
    FileIntroductionStore store(path("introduction.json"));
    store.markIntroductionSeen().waitForFinished();
    EXPECT_EQ(read("introduction.json"), QByteArray(R"({"introductionVersion":1})"));

    FileIntroductionStore blocked(unwritable("introduction.json"));
    // The failure surfaces when the future is waited on, as the exception type the store threw.
    EXPECT_THROW(blocked.markIntroductionSeen().waitForFinished(), std::system_error);
}

TEST_F(SettingsStoreTest, FirstLaunchDrawsAndSavesASelection) {
    // keepOrder makes the draw predictable: with no previous launch the pictures come out as 1 to
    // 6.
    FileMascotStore store(path("support/mascot_selection.json"), keepOrder);
    const MascotSelection s = store.nextLaunch().result();
    EXPECT_EQ(s.assets(), axol({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read("support/mascot_selection.json"),
              QByteArray(R"({"version":1,"assets":["assets/images/Axol 1.png","assets/images/Axol 2.png",)"
                         R"("assets/images/Axol 3.png","assets/images/Axol 4.png","assets/images/Axol 5.png",)"
                         R"("assets/images/Axol 6.png"]})"));
    // The next launch avoids every slot's picture of this one.
    EXPECT_EQ(store.nextLaunch().result().assets(), axol({2, 1, 4, 3, 6, 5}));
}

TEST_F(SettingsStoreTest, LaunchesInARowNeverRepeatASlot) {
    // No order is passed in here, so the rule is tested on the store's own draw, over 50 launches
    // that each build on the saved one before.
    FileMascotStore store(path("mascot_selection.json"));
    MascotSelection last = store.nextLaunch().result();
    for (int launch = 0; launch < 50; ++launch) {
        const MascotSelection next = store.nextLaunch().result();
        for (int slot = 0; slot < MascotSelection::kSlots; ++slot) ASSERT_NE(next[slot], last[slot]) << launch;
        last = next;
    }
}

TEST_F(SettingsStoreTest, InvalidSavedSelectionIsIgnoredAndOverwritten) {
    const auto file = [](const QByteArray& version, const QByteArray& assets) {
        return "{\"version\":" + version + ",\"assets\":" + assets + "}";
    };
    const auto list = [](const QStringList& a) { return "[\"" + a.join("\",\"").toUtf8() + "\"]"; };
    const QByteArray valid = file("1", list(axol({1, 2, 3, 4, 5, 6})));
    struct Case { const char* name; QByteArray content; };
    // Had a row's list been accepted as the previous launch, slot 0 could not show picture 1
    // again. Getting 1 to 6 therefore proves that the row was ignored.
    const Case cases[] = {
        {"five entries", file("1", list(axol({1, 2, 3, 4, 5})))},
        {"repeated entry", file("1", list(axol({1, 2, 3, 4, 5, 5})))},
        {"unknown path", file("1", list(axol({1, 2, 3, 4, 5, 99})))},
        {"version 2", file("2", list(axol({1, 2, 3, 4, 5, 6})))},
        {"assets not a list", file("1", "{}")},
        {"non-text entry", file("1", R"(["assets/images/Axol 1.png",2,3,4,5,6])")},
        {"over 4096 bytes", valid + QByteArray(4097 - valid.size(), ' ')},
        {"not JSON", "mascots"},
    };
    for (const Case& c : cases) {
        write("mascot_selection.json", c.content);
        FileMascotStore store(path("mascot_selection.json"), keepOrder);
        // Drawn as if there were no previous launch, so slot 0 may repeat the file's picture.
        EXPECT_EQ(store.nextLaunch().result().assets(), axol({1, 2, 3, 4, 5, 6})) << c.name;
        EXPECT_EQ(read("mascot_selection.json"), file("1", list(axol({1, 2, 3, 4, 5, 6})))) << c.name;
    }
}

TEST_F(SettingsStoreTest, UnwritableFolderStillGivesASelection) {
    // The selection cannot be saved, and the error must not reach the caller, who still gets six
    // pictures to show.
    FileMascotStore store(unwritable("mascot_selection.json"), keepOrder);
    EXPECT_EQ(store.nextLaunch().result().assets(), axol({1, 2, 3, 4, 5, 6}));
}

}  // namespace
