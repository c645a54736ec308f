#include "base/desktop_opener.h"

#include "support/pump_events.h"
#include "support/stand_in_program.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

constexpr auto kAlwaysEnds = 1h;  // longer than any stand-in that ends by itself runs

// The PATH holds the stand-in alone: the machine's own opener is never found.
struct RunCase {
    const char* name;
    bool present;
    int status;
    bool staysOpen;  // runs until the test lets it end, as the program an opener started does
    std::chrono::milliseconds settle;
    bool took;       // the quick answer
    bool endedWell;  // the late one
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DesktopOpener : public ::testing::TestWithParam<RunCase> {};

TEST_P(DesktopOpener, AnswersWithinTheSettleTimeAndTellsTheEndLater) {
    const RunCase& c = GetParam();
    StandInProgram opener("xdg-open");
    ASSERT_TRUE(opener.isValid());
    opener.exitWith(c.status);
    if (!c.present) opener.remove();
    if (c.staysOpen) opener.holdRuns();

    // A shell would split at the space, end the command at the semicolon, run the substitution and
    // drop the empty last argument, so the list recorded below matches only if the arguments went
    // over untouched.
    OpenerRun run = runDesktopOpener("xdg-open", {"--subject", "a b; $(touch x)", ""}, c.settle);

    EXPECT_EQ(run.took, c.took);
    if (c.staysOpen) {
        EXPECT_FALSE(run.ended.isFinished()) << "its end is not guessed before it comes";
        // With a settle time of 0ms the call may return before the program has noted its
        // arguments, so the run has to show up in the record before it is let go.
        ASSERT_TRUE(pumpUntil([&] { return opener.runs().size() == 1; }, 60000));
        opener.releaseRuns();
    }
    ASSERT_TRUE(pumpUntilFinished(run.ended, 60000));
    ASSERT_EQ(run.ended.resultCount(), 1);
    EXPECT_EQ(run.ended.result(), c.endedWell);
    if (c.present) {
        EXPECT_EQ(opener.runs(), (QList<QStringList>{{"--subject", "a b; $(touch x)", ""}}))
            << "each argument is one of its own, passed by no shell";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DesktopOpener,
    ::testing::Values(RunCase{"EndsWell", true, 0, false, kAlwaysEnds, true, true},
                      RunCase{"FindsNoWayToOpen", true, 3, false, kAlwaysEnds, false, false},
                      RunCase{"FailsOtherwise", true, 4, false, kAlwaysEnds, false, false},
                      RunCase{"IsMissing", false, 0, false, kAlwaysEnds, false, false},
                      // Outliving the settle time counts as taken; the status still decides the end.
                      RunCase{"StaysAndEndsWell", true, 0, true, 0ms, true, true},
                      RunCase{"StaysAndFailsAfterTheSettleTime", true, 3, true, 0ms, true, false}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(DesktopHandler, IsAskedOfXdgMime) {
    struct Case {
        const char* output;  // nullptr: no xdg-mime at all
        int status;
        std::optional<bool> registered;
    };
    // Exit status 0 makes the output count: a name gives true, empty output false. Status 1 gives
    // nullopt even though a name was printed, as does a program that is missing.
    for (const Case c : {Case{"pcmanfm.desktop", 0, true}, Case{"", 0, false}, Case{"pcmanfm.desktop", 1, std::nullopt},
                         Case{nullptr, 0, std::nullopt}}) {
        SCOPED_TRACE(c.output ? c.output : "(missing)");
        StandInProgram xdgMime("xdg-mime");
        ASSERT_TRUE(xdgMime.isValid());
        xdgMime.exitWith(c.status);
        if (c.output) xdgMime.print(c.output);
        else xdgMime.remove();
        EXPECT_EQ(desktopHandlerRegistered("inode/directory"), c.registered);
        if (c.output) {
            EXPECT_EQ(xdgMime.runs(), (QList<QStringList>{{"query", "default", "inode/directory"}}));
        }
    }
}

}  // namespace
