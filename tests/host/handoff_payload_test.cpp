/*
 * Tests which hand-off payloads ShellIntegration::acceptedPath() takes as a card or pack path.
 * Well-formed ones come from handoff::openFilePayload(), which ends the UTF-16 text with a NUL;
 * broken ones are cut from those or spelled out with units(). An accepted payload must give back
 * exactly the path that went in.
 */
#include "platform/handoff_frame.h"
#include "shell_integration.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray units(std::initializer_list<char16_t> list) {
    QByteArray bytes;
    for (char16_t u : list) {
        char le[2];
        // Fixes the byte order whatever the machine's own: u'/' becomes the bytes 2F 00.
        qToLittleEndian<quint16>(u, le);
        bytes.append(le, 2);
    }
    return bytes;
}

TEST(HandoffPayload, AcceptsANulTerminatedCardPath) {
    const QString path = QString::fromUtf8("/home/ana/Štefica/špica.skribbet");
    EXPECT_EQ(ShellIntegration::acceptedPath(handoff::openFilePayload(path)), path);
    const QString pack = QString::fromUtf8("/home/ana/\xF0\x9F\x93\x9A.SKRIBBETPACK");  // a pair of surrogates
    EXPECT_EQ(ShellIntegration::acceptedPath(handoff::openFilePayload(pack)), pack);
}

TEST(HandoffPayload, RefusesMalformedPayloads) {
    // Eleven characters and the NUL make 24 bytes; one byte more gives the odd size of 25, and two
    // fewer leave the path without its NUL.
    const QByteArray good = handoff::openFilePayload("/a.skribbet");
    struct Case {
        const char* what;
        QByteArray payload;
    };
    const Case cases[] = {
        {"empty", {}},
        {"only the NUL", units({0})},
        {"odd size", good + QByteArray(1, '\0')},
        {"no NUL at the end", good.left(good.size() - 2)},
        {"NUL inside", handoff::openFilePayload(QString::fromUtf16(u"/a\0b.skribbet", 13))},
        {"lone high surrogate", units({u'/', 0xD83D, u'.', u's', u'k', u'r', u'i', u'b', u'b', u'e', u't', 0})},
        {"lone low surrogate at the end of the name",
         units({u'/', u'a', u'.', u's', u'k', u'r', u'i', u'b', u'b', u'e', u't', 0xDC00, 0})},
        {"lone low surrogate before the extension",
         units({u'/', 0xDC00, u'.', u's', u'k', u'r', u'i', u'b', u'b', u'e', u't', 0})},
        {"other extension", handoff::openFilePayload("/a.txt")},
        {"over the size limit", handoff::openFilePayload("/" + QString(32767, u'a') + ".skribbet")},
    };
    // The label names the failing case, and EXPECT lets the remaining ones run.
    for (const Case& c : cases) EXPECT_FALSE(ShellIntegration::acceptedPath(c.payload)) << c.what;
}

TEST(HandoffPayload, TheLongestPathThatFitsIsAccepted) {
    // 32,767 units of path and the NUL: exactly the 65,536-byte limit.
    const QString path = "/" + QString(32767 - 10, u'a') + ".skribbet";
    // Checked first so that a change in the payload's layout can't quietly move this test off the
    // limit.
    ASSERT_EQ(handoff::openFilePayload(path).size(), 65536);
    EXPECT_EQ(ShellIntegration::acceptedPath(handoff::openFilePayload(path)), path);
}

}  // namespace
