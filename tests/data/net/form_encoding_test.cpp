/*
 * Checks form encoding in both directions, including the input that reading must refuse.
 */
#include "data/net/form_encoding.h"

#include <gtest/gtest.h>

TEST(FormEncoding, WritesPlusAsEscapeAndSpaceAsPlus) {
    const FormFields fields{{"scope", "openid profile"}, {"token", "a+b/c=d&e"}, {"text", "čž*-._~"}};
    EXPECT_EQ(formEncode(fields), "scope=openid+profile&token=a%2Bb%2Fc%3Dd%26e&text=%C4%8D%C5%BE*-._%7E");
}

TEST(FormEncoding, ReadsWhatItWrites) {
    const FormFields fields{{"a b", "x+y z"}, {"empty", ""}, {"ć", "100%"}};
    EXPECT_EQ(parseFormFields(formEncode(fields)), fields);
}

TEST(FormEncoding, ReadsPlusAsSpaceAndKeepsOrderAndRepeats) {
    // The empty piece between the two ampersands gives no field, while a name without an equals
    // sign gets an empty value.
    const auto fields = parseFormFields("code=a+b&state=s&&code=%2B&flag");
    ASSERT_TRUE(fields);
    const FormFields expected{{"code", "a b"}, {"state", "s"}, {"code", "+"}, {"flag", ""}};
    EXPECT_EQ(*fields, expected);
}

TEST(FormEncoding, RefusesBrokenEscapesAndBytesThatAreNotUtf8) {
    // %C4 lacks its second byte, and %ED%A0%80 encodes a surrogate, which UTF-8 forbids.
    for (const char* broken : {"a=%", "a=%4", "a=%zz", "a=%C4", "a=%FF", "%ED%A0%80=x"})
        EXPECT_FALSE(parseFormFields(broken)) << broken;
}
