/*
 * Checks that the noun form chosen for a number follows its last two digits, both with the number
 * in front and for the form alone.
 */
#include "domain/croatian_count.h"

#include <gtest/gtest.h>

namespace {

QString decks(qint64 n) {
    return croatianCount(n, QStringLiteral("skup"), QStringLiteral("skupa"), QStringLiteral("skupova"));
}

TEST(CroatianCount, FormFollowsTheLastTwoDigits) {
    struct Case {
        qint64 n;
        const char* expected;
    };
    // 111 ends in 11 and takes the third form, although its last digit is 1, while 121 ends in 21
    // and takes the first. A negative number is judged by its digits and keeps its sign, so -12
    // behaves like 12.
    const Case cases[] = {
        {0, "0 skupova"},       {1, "1 skup"},          {2, "2 skupa"},         {4, "4 skupa"},
        {5, "5 skupova"},       {10, "10 skupova"},     {11, "11 skupova"},     {12, "12 skupova"},
        {14, "14 skupova"},     {15, "15 skupova"},     {20, "20 skupova"},     {21, "21 skup"},
        {22, "22 skupa"},       {24, "24 skupa"},       {25, "25 skupova"},     {101, "101 skup"},
        {111, "111 skupova"},   {112, "112 skupova"},   {114, "114 skupova"},   {121, "121 skup"},
        {122, "122 skupa"},     {1000, "1000 skupova"}, {1001, "1001 skup"},    {2011, "2011 skupova"},
        {2000, "2000 skupova"}, {-1, "-1 skup"},        {-3, "-3 skupa"},       {-12, "-12 skupova"},
    };
    for (const Case& c : cases) EXPECT_EQ(decks(c.n), QString::fromUtf8(c.expected)) << c.n;
}

TEST(CroatianCount, FormAloneForNounsAfterOd) {
    // "2 od 21 kartice": the genitive after "od" has its own forms.
    const auto cards = [](qint64 n) {
        // The first two forms are equal here, so 1 and 3 agree, while 5 and 11 take the third.
        return croatianForm(n, QStringLiteral("kartice"), QStringLiteral("kartice"), QStringLiteral("kartica"));
    };
    EXPECT_EQ(cards(1), "kartice");
    EXPECT_EQ(cards(21), "kartice");
    EXPECT_EQ(cards(3), "kartice");
    EXPECT_EQ(cards(5), "kartica");
    EXPECT_EQ(cards(11), "kartica");
}

}  // namespace
