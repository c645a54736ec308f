/*
 * Runs the program's attachment check on one path at a time and expects exit code zero only for an
 * existing file with a deck or pack ending, in either case.
 */
#include "host/host_fixture.h"

#include <QDir>
#include <QFile>

namespace {

class ShareSelfTestRun : public HostFixture {};

struct SelfTestCase {
    const char* name;
    const char* file;  // made in the test folder ("" for none); a name ending in "/" is a folder
    int exitCode;
};

TEST_F(ShareSelfTestRun, ExitsZeroOnlyForAnExistingDeckOrPackFile) {
    const SelfTestCase cases[] = {
        {"deck", "Biologija.skribbet", 0},
        {"pack", "Kemija.SKRIBBETPACK", 0},
        {"missing file", "", 1},
        {"text file", "notes.txt", 1},
        {"folder named like a deck", "folder.skribbet/", 1},
    };
    for (const SelfTestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name becomes "gone.skribbet", which is never made.
        QString target = path(QStringLiteral("files/") + (*c.file ? c.file : "gone.skribbet"));
        QDir().mkpath(path("files"));
        if (target.endsWith('/')) {
            // "folder.skribbet/" loses its slash, so the program is given a path that looks just
            // like a deck's.
            target.chop(1);
            QDir().mkpath(target);
        } else if (*c.file) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("PK");
        }
        EXPECT_EQ(run({"--check-share-attachment", target}).exitCode, c.exitCode);
    }
}

}  // namespace
