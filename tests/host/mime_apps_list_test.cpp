/*
 * Checks the reading and editing of mimeapps.list text, where the program for a file type is named
 * under [Default Applications]. Everything works on text in memory, so no real settings are
 * touched. One function tells whether a type already has a default, the other returns the text
 * with a default added, and the second test feeds the result of the edit back to the reader.
 */
#include "platform/mime_apps_list.h"

#include <gtest/gtest.h>

namespace {

const QString kType = QStringLiteral("application/x-skribbet");

TEST(MimeAppsList, FindsOnlyANonEmptyDefaultInTheDefaultGroup) {
    struct Case {
        const char* text;
        bool expected;
    };
    // The refused texts each miss in one way: an empty value, a list holding only a separator,
    // another group, a longer type name that merely starts the same, a comment, and an entry after
    // the default group has ended.
    const Case cases[] = {
        {"[Default Applications]\napplication/x-skribbet=other.desktop\n", true},
        {"[Default Applications]\napplication/x-skribbet = other.desktop;\n", true},
        {"[Default Applications]\napplication/x-skribbet=\n", false},
        {"[Default Applications]\napplication/x-skribbet=;\n", false},
        {"[Added Associations]\napplication/x-skribbet=other.desktop;\n", false},
        {"[Default Applications]\napplication/x-skribbetpack=other.desktop\n", false},
        {"[Default Applications]\n#application/x-skribbet=other.desktop\n", false},
        {"[Default Applications]\ntext/plain=a.desktop\n[Removed Associations]\napplication/x-skribbet=b.desktop\n",
         false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mime_apps::textHasDefault(c.text, kType), c.expected) << c.text;
}

TEST(MimeAppsList, AddsTheDefaultAndKeepsEveryOtherLine) {
    const QByteArray before = "# kept\n"
                              "[Added Associations]\n"
                              "text/plain=editor.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "text/plain=editor.desktop\n"
                              "\n"
                              "[Removed Associations]\n"
                              "image/png=viewer.desktop;\n";
    // The new entry goes after the last entry of its group and before the blank line, so it stays
    // inside the group and the groups behind it do not move.
    const QByteArray after = mime_apps::withDefault(before, kType, "skribbets.desktop");
    EXPECT_EQ(after, "# kept\n"
                     "[Added Associations]\n"
                     "text/plain=editor.desktop;\n"
                     "\n"
                     "[Default Applications]\n"
                     "text/plain=editor.desktop\n"
                     "application/x-skribbet=skribbets.desktop;\n"
                     "\n"
                     "[Removed Associations]\n"
                     "image/png=viewer.desktop;\n");
    EXPECT_TRUE(mime_apps::textHasDefault(after, kType));
}

TEST(MimeAppsList, MakesTheDefaultGroupWhenMissing) {
    EXPECT_EQ(mime_apps::withDefault("", kType, "skribbets.desktop"),
              "[Default Applications]\napplication/x-skribbet=skribbets.desktop;\n");
    // This text ends without a newline. The last entry must be closed first, or the new group's
    // header would be glued to it; a blank line then parts the groups.
    EXPECT_EQ(mime_apps::withDefault("[Added Associations]\ntext/plain=a.desktop;", kType, "skribbets.desktop"),
              "[Added Associations]\ntext/plain=a.desktop;\n\n"
              "[Default Applications]\napplication/x-skribbet=skribbets.desktop;\n");
}

}  // namespace
