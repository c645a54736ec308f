// The nesting scan reads whole blocks of a text at once; fed one byte at a time it takes the plain
// byte-wise path. Both must see the same text the same way, wherever strings, escapes and brackets
// fall against the block edges.
#include "domain/format_error.h"
#include "domain/json_read.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

namespace {

struct Outcome {
    bool refused = false;
    bool unicodeEscape = false;
    // The same scan goes on with a second text, so the state left at the end counts too.
    bool refusedAfter = false;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{refused " << o.refused << ", \\u " << o.unicodeEscape << ", refused after " << o.refusedAfter << "}";
}

Outcome scan(const QByteArray& text, const QByteArray& after, qsizetype piece) {
    JsonNestingScan scan;
    Outcome o;
    try {
        for (qsizetype at = 0; at < text.size(); at += piece)
            scan.feed(text.constData() + at, std::min(piece, text.size() - at));
    } catch (const FormatError&) {
        o.refused = true;
        return o;
    }
    o.unicodeEscape = scan.sawUnicodeEscape();
    try {
        scan.feed(after.constData(), after.size());
    } catch (const FormatError&) {
        o.refusedAfter = true;
    }
    return o;
}

// Deeply nested arrays behind a prefix, so the limit is crossed after whatever state it leaves.
const QByteArray kDeep = QByteArray(66, '[');

TEST(JsonNestingScan, BlocksAndSingleBytesAgreeOnGeneratedTexts) {
    // Few distinct bytes, so quotes, runs of backslashes and brackets meet often and at every
    // offset of a block, in texts that are JSON and texts that are not.
    const char alphabet[] = {'[', ']', '{', '}', '"', '\\', '\\', 'u', 'a', ' ', '"', '['};
    QRandomGenerator random(20240601);
    int refused = 0, escapes = 0;
    for (int round = 0; round < 3000; ++round) {
        // Near the limit already, so the generated part decides whether it is crossed.
        QByteArray text(int(random.bounded(54, 66)), '[');
        const int length = int(random.bounded(40, 400));
        for (int i = 0; i < length; ++i) text.append(alphabet[random.bounded(int(sizeof alphabet))]);
        const Outcome blocks = scan(text, kDeep, text.size());
        ASSERT_EQ(blocks, scan(text, kDeep, 1)) << text.constData();
        // Pieces that split blocks unevenly, as an inflated manifest arrives.
        ASSERT_EQ(blocks, scan(text, kDeep, 100)) << text.constData();
        refused += blocks.refused;
        escapes += blocks.unicodeEscape;
    }
    // The texts reached both answers of each question.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 3000);
    EXPECT_GT(escapes, 0);
}

TEST(JsonNestingScan, EdgesOfABlock) {
    struct Case {
        const char* name;
        QByteArray text;
        bool refused;
        bool unicodeEscape;
    };
    const QByteArray pad62(62, 'x');
    const Case cases[] = {
        // A string spans the block edge and holds brackets enough to refuse if they counted.
        {"string across the edge", "[\"" + pad62 + QByteArray(70, '[') + "\"]", false, false},
        // Backslash as the last byte of a block escapes the quote that opens the next one.
        {"escape across the edge", "[\"" + pad62.left(61) + "\\\"" + QByteArray(70, '[') + "\"]", false, false},
        // An even run of backslashes before the edge leaves the next quote closing the string.
        {"even run before the edge", "[\"" + pad62.left(60) + "\\\\\"" + QByteArray(70, '['), true, false},
        {"\\u after the edge", "[\"" + pad62.left(61) + "\\u0041\"]", false, true},
        {"64 levels", QByteArray(64, '[') + QByteArray(64, ']'), false, false},
        {"65 levels", QByteArray(65, '[') + QByteArray(65, ']'), true, false},
        {"65 levels, closed between", QByteArray(64, '[') + "]" + QByteArray(2, '[') , true, false},
        {"64 levels, closed in time", QByteArray(63, '[') + "]]" + QByteArray(2, '['), false, false},
    };
    for (const Case& c : cases) {
        const Outcome whole = scan(c.text, QByteArray(), c.text.size());
        EXPECT_EQ(whole, scan(c.text, QByteArray(), 1)) << c.name;
        EXPECT_EQ(whole.refused, c.refused) << c.name;
        EXPECT_EQ(whole.unicodeEscape, c.unicodeEscape) << c.name;
    }
}

}  // namespace
