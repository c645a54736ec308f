#include "base/card_file_path.h"

#include <gtest/gtest.h>

namespace {

TEST(CardFileExtension, DecidesByTheFileNamesLastExtension) {
    struct Case {
        const char16_t* path;
        bool expected;
    };
    const Case cases[] = {
        {u"/home/ana/deck.skribbet", true},
        {u"/home/ana/area.skribbetpack", true},
        {u"deck.SKRIBBET", true},
        {u"/tmp/Area.SkribbetPack", true},
        {u"/home/ana/čćžšđ/špica.skribbet", true},
        {u"/home/ana/deck.skribbet.txt", false},
        {u"/home/ana/deck.txt", false},
        // A leading dot starts no extension; "." and ".." have none.
        {u"/home/ana/.skribbet", false},
        {u".skribbetpack", false},
        {u"..", false},
        {u"/home/ana/deck.skribbet.", false},
        {u"", false},
        {u"/home/ana/deck.skribbetx", false},
        {u"/home/ana/deck.skribbe", false},
        // The extension belongs to the file name, not to a folder on the way.
        {u"/home/ana/x.skribbet/deck", false},
        {u"/home/ana/x.skribbet/", false},
        // Only A to Z fold: a dotted capital I is not an "i".
        {u"deck.SKR\u0130BBET", false},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(hasCardFileExtension(path), c.expected) << path.toStdString();
    }
}

}  // namespace
