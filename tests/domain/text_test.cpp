/*
 * Checks the text helpers on input that plain string handling gets wrong, and the ISO form of
 * UtcTime in both directions. Strings are counted in UTF-16 code units, so several cases place a
 * cut or a lone half next to a character that takes two units. Malformed bytes are expected to
 * throw FormatError, while malformed times give an empty optional.
 */
#include "domain/format_error.h"
#include "domain/text.h"
#include "domain/utc_time.h"

#include <gtest/gtest.h>

namespace {

const QString kPair = QString::fromUtf16(u"\U0001F600");  // one character, two code units

TEST(Text, TrimRemovesUnicodeWhiteSpaceAndByteOrderMark) {
    // Only the ends are trimmed: the space between a and b stays.
    EXPECT_EQ(text::trim(QString::fromUtf16(u"\uFEFF\u00A0 a b\u3000\u2029")), QStringLiteral("a b"));
    EXPECT_TRUE(text::isBlank(QString::fromUtf16(u" \uFEFF\u0085\u2007")));
    EXPECT_FALSE(text::isBlank(QStringLiteral(" x ")));
    // U+200B is not White_Space.
    EXPECT_FALSE(text::isBlank(QString::fromUtf16(u"\u200B")));
}

TEST(Text, CutNeverSplitsASurrogatePair) {
    const QString s = QStringLiteral("ab") + kPair + QStringLiteral("c");
    // The string has five units: a, b, the two halves of the pair, and c. A cut at 3 would fall
    // between the halves, so it gives back 2 units; a cut at 4 keeps the pair whole.
    EXPECT_EQ(text::cut(s, 3), QStringLiteral("ab"));
    EXPECT_EQ(text::cut(s, 4), QStringLiteral("ab") + kPair);
    EXPECT_EQ(text::cut(s, 10), s);
    EXPECT_EQ(text::cut(s, 0), QString());
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
    QString s = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + kPair + QChar(0xDC00);
    const QString clean = text::sanitized(s);
    // One unit replaces one unit, so positions in the text stay valid.
    EXPECT_EQ(clean.size(), s.size());
    EXPECT_EQ(clean, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b") + kPair + QChar(0xFFFD));
    EXPECT_FALSE(text::hasUnpairedSurrogate(clean));
}

TEST(Text, StrictUtf8) {
    EXPECT_EQ(text::decodeUtf8Strict(QByteArray("\xC4\x8D\xF0\x9F\x98\x80z")), QString::fromUtf16(u"č\U0001F600z"));
    // In order: an overlong form, an encoded surrogate, a sequence cut short, a code point above
    // U+10FFFF, a lone continuation byte, and a byte that UTF-8 does not use.
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80", "a\xFF"}) {
        EXPECT_THROW(text::decodeUtf8Strict(QByteArray(bad)), FormatError) << bad;
    }
}

TEST(UtcTimeText, WritesMillisecondsAndMicrosecondsOnlyWhenSet) {
    const auto t = UtcTime::parseIso(QStringLiteral("2025-03-01T08:15:00Z"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->toIso(), QStringLiteral("2025-03-01T08:15:00.000Z"));
    EXPECT_EQ(UtcTime::fromMicros(t->micros() + 123456).toIso(), QStringLiteral("2025-03-01T08:15:00.123456Z"));
    // One microsecond before the epoch belongs to the last second of 1969, so the split into
    // seconds and fraction must round down and not towards zero.
    EXPECT_EQ(UtcTime::fromMicros(-1).toIso(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
}

TEST(UtcTimeText, ParsesOffsetsAndRefusesMalformedText) {
    const auto a = UtcTime::parseIso(QStringLiteral("2025-03-01T10:15:00.5+02:00"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->toIso(), QStringLiteral("2025-03-01T08:15:00.500Z"));
    for (const char* bad : {"", "2025-13-01T00:00:00Z", "2025-03-01T08:15:00Zx", "2025/03/01", "2025-03-01T8:15Z"})
        EXPECT_FALSE(UtcTime::parseIso(QString::fromLatin1(bad))) << bad;
}

TEST(UtcTimeText, ClockOverrideReplacesNow) {
    ClockOverride clock([] { return UtcTime::fromMillis(42); });
    EXPECT_EQ(UtcTime::now().millis(), 42);
}

}  // namespace
