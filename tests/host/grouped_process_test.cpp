#include "support/child_processes.h"
#include "support/pump_events.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

struct GroupCase {
    const char* name;
    bool ignoresTheRequest;  // the processes ignore SIGTERM, as a hung one does in effect
    bool byTheDestructor;    // the test ends without asking (an assertion returned early)
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupedProcessTest : public ::testing::TestWithParam<GroupCase> {};

// A shell that leaves a job of its own behind, as xvfb-run leaves its display server: killing the
// shell alone orphans the job, which the test then no longer sees among its children.
TEST_P(GroupedProcessTest, WhatTheChildLeftIsWatchedAndEndsWithItsGroup) {
    const GroupCase& c = GetParam();
    ChildProcessWatch children;
    std::optional<GroupedProcess> child(std::in_place);
    const QString script = QString(c.ignoresTheRequest ? "trap '' TERM; " : "") + "sleep 600 & echo $!; exec sleep 601";
    child->start("/bin/sh", {"-c", script});
    ASSERT_TRUE(child->waitForStarted());
    children.watchGroup(child->group());
    ASSERT_TRUE(pumpUntil([&] { return child->canReadLine(); }));
    const pid_t job = child->readLine().trimmed().toInt();
    ASSERT_GT(job, 0);

    if (!c.byTheDestructor) {
        child->kill();  // the child alone, as QProcess ends it
        ASSERT_TRUE(child->waitForFinished());
        const QList<ChildProcess> ours = childProcesses();
        ASSERT_TRUE(std::none_of(ours.begin(), ours.end(), [&](const ChildProcess& p) { return p.pid == job; }))
            << "an orphan now, no child of the test";
        const QList<ChildProcess> left = children.started();
        EXPECT_TRUE(std::any_of(left.begin(), left.end(), [&](const ChildProcess& p) { return p.pid == job; }))
            << "the watch finds it by its group";
        child->endGroup();
        EXPECT_TRUE(children.allEnded());
    }
    child.reset();
    EXPECT_TRUE(children.allEnded());
}

INSTANTIATE_TEST_SUITE_P(Ends, GroupedProcessTest,
                         ::testing::Values(GroupCase{"WhenAsked", false, false},
                                           GroupCase{"IgnoringTheRequest", true, false},
                                           GroupCase{"ByTheDestructor", false, true}),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

}  // namespace
