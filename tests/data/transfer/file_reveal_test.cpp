#include "data/transfer/file_reveal.h"

#include "support/error_of.h"
#include "support/stand_in_program.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// No file manager answers on the session bus in the tests, so the folder goes to xdg-open.
struct OpenerCase {
    const char* name;
    bool present;
    int status;
    int seconds;  // how long it runs before it ends
    bool revealed;
};

void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class FolderOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(FolderOpener, CountsOnlyAnOpenerThatWorked) {
    const OpenerCase& c = GetParam();
    StandInProgram xdgOpen("xdg-open");
    ASSERT_TRUE(xdgOpen.isValid());
    if (c.present) xdgOpen.exitWith(c.status, c.seconds);
    else xdgOpen.remove();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("Mapa za slanje č");
    ASSERT_TRUE(QDir().mkpath(folder));

    const QString error = errorOf([&] { revealInFileManager(folder + "/Anatomija.skribbet"); });

    EXPECT_EQ(error, c.revealed ? "(no error)" : "(other) no file manager could show the folder");
    if (c.present) {
        EXPECT_EQ(xdgOpen.arguments(), QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)})
            << "the folder's address, as one argument";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Openers, FolderOpener,
    ::testing::Values(OpenerCase{"Opens", true, 0, 0, true},
                      OpenerCase{"FindsNoWayToOpen", true, 3, 0, false},
                      OpenerCase{"FailsToOpen", true, 4, 0, false},
                      OpenerCase{"IsMissing", false, 0, 0, false},
                      // Without a desktop of its own it waits for the file manager it started.
                      OpenerCase{"StaysWithTheFileManager", true, 1, 4, true}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

}  // namespace
