#include "data/transfer/file_reveal.h"

#include "support/child_processes.h"
#include "support/error_of.h"
#include "support/future_outcome.h"
#include "support/pump_events.h"
#include "support/stand_in_program.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

// No file manager answers on the session bus in the tests, so the folder goes to xdg-open. The
// PATH holds the stand-ins alone: the machine's own xdg-open and xdg-mime are never found.
enum class FolderHandler { Named, None, Unknown };

struct OpenerCase {
    const char* name;
    FolderHandler handler;
    bool present;
    int status;
    bool staysOpen;  // runs until the test lets it end, as a file manager does
    std::chrono::milliseconds settle;
    bool revealed;
    const char* error;
};

void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

constexpr auto kAlwaysEnds = 1h;  // longer than any stand-in that ends by itself runs
constexpr const char* kNoOpener = "(other) no file manager could show the folder";
constexpr const char* kNoHandler = "(other) no program is set up for folders";

class FolderOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(FolderOpener, CountsOnlyAnOpenerThatWorked) {
    const OpenerCase& c = GetParam();
    ChildProcessWatch children;
    StandInPath path;
    StandInProgram xdgOpen("xdg-open", path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(xdgOpen.isValid() && xdgMime.isValid());
    if (c.handler == FolderHandler::Named) xdgMime.print("pcmanfm.desktop");
    if (c.handler == FolderHandler::Unknown) xdgMime.remove();
    if (c.present) {
        xdgOpen.exitWith(c.status);
    } else {
        xdgOpen.remove();
        ASSERT_EQ(QStandardPaths::findExecutable("xdg-open"), QString()) << "the machine's own is not found";
    }
    if (c.staysOpen) xdgOpen.holdRuns();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("Mapa za slanje č");
    ASSERT_TRUE(QDir().mkpath(folder));

    const QString error = errorOf([&] { revealInFileManager(folder + "/Anatomija.skribbet", c.settle); });

    EXPECT_EQ(error, QString::fromUtf8(c.revealed ? "(no error)" : c.error));
    if (c.handler != FolderHandler::Unknown) {
        EXPECT_EQ(xdgMime.runs(), (QList<QStringList>{{"query", "default", "inode/directory"}}));
    }
    const bool started = c.present && c.handler != FolderHandler::None;
    // A run that stays may not have noted its arguments yet when the reveal returns.
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.runs().size() == (started ? 1 : 0); }, 60000));
    if (started) {
        EXPECT_EQ(xdgOpen.arguments(), QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)})
            << "the folder's address, as one argument";
    }
    // The test is over for the file manager that stays open too.
    xdgOpen.endRuns();
    EXPECT_TRUE(children.allEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Openers, FolderOpener,
    ::testing::Values(OpenerCase{"Opens", FolderHandler::Named, true, 0, false, kAlwaysEnds, true, ""},
                      OpenerCase{"FindsNoWayToOpen", FolderHandler::Named, true, 3, false, kAlwaysEnds, false, kNoOpener},
                      OpenerCase{"FailsToOpen", FolderHandler::Named, true, 4, false, kAlwaysEnds, false, kNoOpener},
                      OpenerCase{"IsMissing", FolderHandler::Named, false, 0, false, kAlwaysEnds, false, kNoOpener},
                      // Without a desktop of its own it waits for the file manager it started.
                      OpenerCase{"StaysWithTheFileManager", FolderHandler::Named, true, 0, true, 0ms, true, ""},
                      // Nothing would open a folder: xdg-open is not started, so however long it would
                      // take to fail, the failure is told.
                      OpenerCase{"HasNoProgramForFolders", FolderHandler::None, true, 3, true, 0ms, false, kNoHandler},
                      // Where no one can say, the opener's own status decides.
                      OpenerCase{"CannotAskForTheProgramButOpens", FolderHandler::Unknown, true, 0, false, kAlwaysEnds,
                                 true, ""},
                      OpenerCase{"CannotAskForTheProgramAndFails", FolderHandler::Unknown, true, 3, false, kAlwaysEnds,
                                 false, kNoOpener}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

// An xdg-open that outlives the settle time counts as the file manager at first; how it ends is
// still told, through the future the reveal gives.
struct LateCase {
    const char* name;
    int status;
    const char* end;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateFolderOpener : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFolderOpener, TellsHowAnOpenerThatOutlivedTheSettleTimeEnded) {
    const LateCase& c = GetParam();
    StandInPath path;
    StandInProgram xdgOpen("xdg-open", path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(xdgOpen.isValid() && xdgMime.isValid());
    xdgMime.print("pcmanfm.desktop");
    xdgOpen.exitWith(c.status);
    xdgOpen.holdRuns();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QFuture<void> ended;
    const QString error = errorOf([&] { ended = revealInFileManager(dir.filePath("Anatomija.skribbet"), 0ms); });
    EXPECT_EQ(error, "(no error)") << "the quick answer: still running counts as shown";
    EXPECT_FALSE(ended.isFinished()) << "no end is told before the opener ends";
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.runs().size() == 1; }, 60000));
    xdgOpen.releaseRuns();
    // The reveal's own failure, as the quick one reads: the screen puts the path into its sentence.
    ASSERT_TRUE(pumpUntilFinished(ended, 60000));
    EXPECT_EQ(errorOf([&] { ended.waitForFinished(); }), QString::fromUtf8(c.end));
}

INSTANTIATE_TEST_SUITE_P(Openers, LateFolderOpener,
                         ::testing::Values(LateCase{"FailsAfterTheSettleTime", 3, kNoOpener},
                                           LateCase{"EndsWellAfterTheSettleTime", 0, "(no error)"}),
                         [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

}  // namespace
