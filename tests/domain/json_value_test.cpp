#include "domain/json_text.h"

#include <gtest/gtest.h>

namespace {

// Repeated keys: the last value counts, whatever comes between, and whatever type it has.
TEST(JsonValueTest, RepeatedKeyGivesItsLastValue) {
    const JsonText text = JsonText::parse(QByteArray(R"({"a":1,"b":{"c":"x"},"a":"zadnji","b":{"d":2}})"));
    const JsonValue root = text.root();
    EXPECT_EQ(root.member("a").string(), QStringLiteral("zadnji"));
    EXPECT_FALSE(root.member("b").member("c").present());
    EXPECT_EQ(root.member("b").member("d").integer(), 2);
}

TEST(JsonValueTest, MissingMemberAndNonObjectsAreAbsent) {
    const JsonText text = JsonText::parse(QByteArray(R"({"n":null,"list":[1,2,3]})"));
    const JsonValue root = text.root();
    EXPECT_FALSE(root.member("x").present());
    EXPECT_FALSE(root.member("x").isNull());
    EXPECT_TRUE(root.member("n").isNull());
    EXPECT_FALSE(root.member("n").given());
    EXPECT_FALSE(root.member("list").member("0").present());
    EXPECT_EQ(root.member("list").size(), 3u);
    qint64 sum = 0;
    for (const JsonValue item : root.member("list")) sum += item.integer().value_or(100);
    EXPECT_EQ(sum, 6);
}

// Integers as the reader takes them: in the signed range only, floats never, and a number wider
// than 64 bits as the nearest double.
TEST(JsonValueTest, IntegersAndNumbers) {
    const JsonText text = JsonText::parse(
        QByteArray(R"({"max":9223372036854775807,"above":9223372036854775808,"float":5.0,"wide":123456789012345678901234})"));
    const JsonValue root = text.root();
    EXPECT_EQ(root.member("max").integer(), Q_INT64_C(9223372036854775807));
    EXPECT_FALSE(root.member("above").integer());
    EXPECT_TRUE(root.member("above").isInteger());
    EXPECT_DOUBLE_EQ(root.member("above").number(), 9223372036854775808.0);
    EXPECT_FALSE(root.member("float").integer());
    EXPECT_FALSE(root.member("float").isInteger());
    EXPECT_FALSE(root.member("wide").isInteger());
    EXPECT_DOUBLE_EQ(root.member("wide").number(), 123456789012345678901234.0);
}

}  // namespace

// Strings read as Qt's own decoder reads the same UTF-8: runs of ASCII on either side of the
// sixteen-byte steps, every length of sequence, escapes, and a leading byte-order mark (which
// Qt's decoder drops, and only at the start).
TEST(JsonValueTest, StringsReadAsQtDecodesTheirUtf8) {
    const QByteArray sixteen = "abcdefghijklmnop";
    const QList<QByteArray> cases = {
        "",
        "a",
        sixteen,
        sixteen + sixteen + "q",
        "č",
        "čćžšđ ČĆŽŠĐ",
        sixteen.left(15) + "ž" + sixteen,
        sixteen + "ž" + sixteen.left(3),
        sixteen + sixteen.left(1) + "€" + sixteen + "đ",
        "€ ∑ 漢字",
        "😀",
        sixteen + "😀" + sixteen,
        R"(\ud83d\ude00 i \u00e9)",
        R"(crta\n\"navod\" \\ \t\u0001\u0000kraj)",
        "\xEF\xBB\xBF" "početak",
        R"(\ufeffpočetak)",
        "sredina\xEF\xBB\xBF" "kraj",
        "\xEF\xBB\xBF",
        "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
    };
    for (const QByteArray& body : cases) {
        const JsonText text = JsonText::parse("[\"" + body + "\"]");
        const JsonValue value = *text.root().begin();
        const std::string_view utf8 = value.utf8();
        const QString qt = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        const QString read = value.string();
        EXPECT_EQ(read, qt) << body.toStdString();
        EXPECT_EQ(read.isNull(), qt.isNull()) << body.toStdString();
    }
    const JsonText text = JsonText::parse(QByteArray(R"({"pair":"\ud83d\ude00ž","number":5})"));
    EXPECT_EQ(text.root().member("pair").string(), QString::fromUtf16(u"\U0001F600\u017E"));
    EXPECT_TRUE(text.root().member("number").string().isNull());
}
