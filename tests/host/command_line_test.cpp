/*
 * Tests how the program's arguments are decoded and what they ask for: a special run, a card file
 * to hand to a running instance, or an ordinary start. The first two questions are put to separate
 * functions over the same decoded list, which no longer holds the program's name. Anything that
 * does not fit a known form exactly is no error but falls back to the ordinary start or to no
 * path.
 */
#include "command_line.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SwitchesMatchExactlyAndOnlyWithTheirArgumentCount) {
    struct Case {
        QStringList arguments;
        RunKind expected;
    };
    // Case, a trailing space and the number of arguments all count. An empty attachment path still
    // selects the check, since the switch looks at how many arguments there are, not at what they
    // say.
    const Case cases[] = {
        {{"--register-file-types"}, RunKind::RegisterFileTypes},
        {{"--register-file-types", "x"}, RunKind::Ordinary},
        {{"--REGISTER-FILE-TYPES"}, RunKind::Ordinary},
        {{"--register-file-types "}, RunKind::Ordinary},
        {{"--check-share-attachment", "/tmp/a.skribbet"}, RunKind::CheckShareAttachment},
        {{"--check-share-attachment", ""}, RunKind::CheckShareAttachment},
        {{"--check-share-attachment"}, RunKind::Ordinary},
        {{"--check-share-attachment", "/a", "/b"}, RunKind::Ordinary},
        {{}, RunKind::Ordinary},
        {{"--open", "/tmp/a.skribbet"}, RunKind::Ordinary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(switchRun(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, HandOffPathComesFromOpenOrASingleArgumentWithACardExtension) {
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    // The extension is checked in both forms and its case is ignored, while the path comes back as
    // it was typed. Two files at once give no path, not the first one.
    const Case cases[] = {
        {{"--open", "/tmp/a.skribbet"}, "/tmp/a.skribbet"},
        {{"/tmp/b.SKRIBBETPACK"}, "/tmp/b.SKRIBBETPACK"},
        {{"--open", "/tmp/a.txt"}, std::nullopt},
        {{"--open"}, std::nullopt},
        {{}, std::nullopt},
        {{"--open", "/tmp/a.skribbet", "/tmp/b.skribbet"}, std::nullopt},
        {{"--view", "/tmp/a.skribbet"}, std::nullopt},
        {{"--open", ""}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handOffPath(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, RelativeHandOffPathIsResolvedAgainstTheStartingFolder) {
    // The running instance has its own working folder; it must get the file meant here.
    EXPECT_EQ(handOffPath({"--open", "decks/a.skribbet"}), QDir::current().absoluteFilePath("decks/a.skribbet"));
}

TEST(CommandLine, ArgumentsDropTheProgramAndBlankInvalidUtf8) {
    // Arrays rather than literals, because argv holds pointers to writable characters.
    char program[] = "skribbets";
    char open[] = "--open";
    char croatian[] = "/home/ana/\xc5\xa1pica.skribbet";  // "špica"
    // The bytes ff and fe never occur in valid UTF-8.
    char broken[] = "/home/ana/\xff\xfe.skribbet";
    char* argv[] = {program, open, croatian, broken, nullptr};
    const QStringList arguments = readCommandLineArguments(4, argv);
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[0], "--open");
    EXPECT_EQ(arguments[1], QString::fromUtf8("/home/ana/špica.skribbet"));
    // The broken argument keeps its place as an empty string, so the count and the positions of
    // the others do not shift. The comparison accepts a null string and an empty one alike.
    EXPECT_EQ(arguments[2], QString());
}

}  // namespace
