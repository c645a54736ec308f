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
