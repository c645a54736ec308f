/*
 * Checks the binary message codec and the method codec built on it, by round trips, by exact bytes
 * and by malformed input. A value is written as a type byte, then a size where the type has one,
 * then its data, with zero bytes put in so that wider numbers lie on their alignment counted from
 * the start of the message. Method calls and envelopes are made of such values, so the same
 * alignment and the same demand that no bytes are left over apply to them. Input that breaks a
 * rule must end in CodecError and not in another exception.
 */
#include "core/standard_message_codec.h"
#include "core/standard_method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const StandardMessageCodec& codec = StandardMessageCodec::instance();
const StandardMethodCodec& methods = StandardMethodCodec::instance();

// Adjacent literals are joined before the conversion, so the hex strings below can be split where
// their fields meet.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

EncodableValue key(const char* text) { return EncodableValue(text); }

// Wraps the number 1 in the given count of one-element lists, so nested(64) has 64 lists around
// it.
EncodableValue nested(int depth) {
    EncodableValue value(1);
    for (int i = 0; i < depth; ++i) value = EncodableValue(EncodableList{value});
    return value;
}

// A message that uses every type and every alignment, for the truncation and mutation tests.
EncodableValue everything() {
    // The byte string is given its length because it begins with a zero byte, where a plain C
    // string would end. 1LL << 40 and the negated 1LL << 50 need more than 32 bits.
    return EncodableValue(EncodableMap{
        {key("null"), EncodableValue()},
        {key("flags"), EncodableValue(EncodableList{true, false})},
        {key("i32"), EncodableValue(-7)},
        {key("i64"), EncodableValue(1LL << 40)},
        {key("double"), EncodableValue(3.25)},
        {key("text"), EncodableValue(QStringLiteral("Šećer č ž 😀"))},
        {key("bytes"), EncodableValue(QByteArray("\x00\x01\xff", 3))},
        {key("i32s"), EncodableValue(std::vector<std::int32_t>{1, -2, 3})},
        {key("i64s"), EncodableValue(std::vector<std::int64_t>{-(1LL << 50), 5})},
        {key("f32s"), EncodableValue(std::vector<float>{0.5f, -1.25f})},
        {key("f64s"), EncodableValue(std::vector<double>{1e300, -0.0})},
        {EncodableValue(42), EncodableValue(EncodableMap{{key("deep"), EncodableValue(EncodableList{2.5, "x"})}})},
    });
}

struct RoundTrip {
    // Also becomes part of the test name, where GoogleTest takes only letters, digits and
    // underscores, and needs each name to be different.
    const char* name;
    EncodableValue value;
};
// Cases are named in test names and failure output by their name.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class MessageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(MessageRoundTrip, DecodesToTheSameValueAndType) {
    const EncodableValue& value = GetParam().value;
    const EncodableValue decoded = codec.decodeMessage(codec.encodeMessage(value));
    EXPECT_EQ(decoded.type(), value.type());
    // The NaN case passes only because EncodableValue counts NaN as equal to NaN, which double
    // does not.
    EXPECT_EQ(decoded, value) << decoded.debugString().toStdString();
}

// The string lengths lie on both sides of the points where the size prefix grows: 253 takes one
// byte, 254 takes three, and 65536 takes five. Sixty-four nested lists are the deepest that is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, MessageRoundTrip,
    ::testing::Values(
        RoundTrip{"null", EncodableValue()}, RoundTrip{"true", EncodableValue(true)},
        RoundTrip{"false", EncodableValue(false)},
        RoundTrip{"int32_min", EncodableValue(std::numeric_limits<std::int32_t>::min())},
        RoundTrip{"int32_max", EncodableValue(std::numeric_limits<std::int32_t>::max())},
        // A small int64 stays an int64.
        RoundTrip{"int64_small", EncodableValue(5LL)},
        RoundTrip{"int64_min", EncodableValue(static_cast<long long>(std::numeric_limits<std::int64_t>::min()))},
        RoundTrip{"double_negative_zero", EncodableValue(-0.0)},
        RoundTrip{"double_nan", EncodableValue(std::nan(""))},
        RoundTrip{"double_infinity", EncodableValue(-std::numeric_limits<double>::infinity())},
        RoundTrip{"empty_string", EncodableValue(QString())},
        RoundTrip{"non_ascii_string", EncodableValue(QStringLiteral("Kôd pogreške: đ Ž 😀"))},
        // A leading byte-order mark is text, not a marker to drop.
        RoundTrip{"string_with_bom", EncodableValue(QStringLiteral("\uFEFFpath"))},
        RoundTrip{"string_with_nul", EncodableValue(QString(QChar(u'\0')) + "x")},
        RoundTrip{"string_253", EncodableValue(QString(253, u'a'))},
        RoundTrip{"string_254", EncodableValue(QString(254, u'a'))},
        RoundTrip{"string_65535", EncodableValue(QString(65535, u'a'))},
        RoundTrip{"string_65536", EncodableValue(QString(65536, u'a'))},
        RoundTrip{"empty_bytes", EncodableValue(QByteArray())},
        RoundTrip{"bytes_300", EncodableValue(QByteArray(300, '\x80'))},
        RoundTrip{"empty_int32_list", EncodableValue(std::vector<std::int32_t>{})},
        RoundTrip{"float32_list", EncodableValue(std::vector<float>{1.5f, std::numeric_limits<float>::max()})},
        RoundTrip{"empty_list", EncodableValue(EncodableList{})},
        RoundTrip{"empty_map", EncodableValue(EncodableMap{})},
        RoundTrip{"nested_64", nested(64)}, RoundTrip{"everything", everything()}),
    [](const auto& info) { return std::string(info.param.name); });

// A null value is written as one zero byte, but a message with no bytes at all reads as null too.
TEST(MessageCodec, EmptyMessageIsNull) { EXPECT_TRUE(codec.decodeMessage(QByteArray()).isNull()); }

// The byte layout other implementations of the codec read.
TEST(MessageCodec, WritesTheStandardLayout) {
    struct Case {
        const char* name;
        EncodableValue value;
        QByteArray bytes;
    };
    // In double_in_list the list type, the count and the double's type take offsets 0 to 2, so
    // five zero bytes lead up to offset 8. The int32 list needs only two, as its numbers align to
    // 4. Padding comes after the count and before the first number. In a map the key and the value
    // each bring a type byte of their own.
    const Case cases[] = {
        {"null", EncodableValue(), hex("00")},
        {"bools", EncodableValue(EncodableList{true, false}), hex("0c020102")},
        {"int32", EncodableValue(-2), hex("03feffffff")},
        {"int64", EncodableValue(1LL), hex("040100000000000000")},
        // The double is aligned to 8 from the start of the message.
        {"double", EncodableValue(1.0), hex("06" "00000000000000" "000000000000f03f")},
        {"double_in_list", EncodableValue(EncodableList{1.0}), hex("0c0106" "0000000000" "000000000000f03f")},
        {"string", EncodableValue(QStringLiteral("č")), hex("0702c48d")},
        {"bytes", EncodableValue(QByteArray("\x01\x02", 2)), hex("08020102")},
        {"int32_list", EncodableValue(std::vector<std::int32_t>{1}), hex("0901" "0000" "01000000")},
        {"int64_list", EncodableValue(std::vector<std::int64_t>{1}), hex("0a01" "000000000000" "0100000000000000")},
        {"float32_list", EncodableValue(std::vector<float>{1.0f}), hex("0e01" "0000" "0000803f")},
        {"float64_list", EncodableValue(std::vector<double>{1.0}), hex("0b01" "000000000000" "000000000000f03f")},
        {"map", EncodableValue(EncodableMap{{key("a"), EncodableValue(1)}}), hex("0d01070161" "0301000000")},
    };
    for (const Case& c : cases) EXPECT_EQ(codec.encodeMessage(c.value).toHex(), c.bytes.toHex()) << c.name;
}

TEST(MessageCodec, WritesSizesInTheirShortestForm) {
    struct Case {
        int length;
        QByteArray prefix;
    };
    // Up to 253 the size is the byte itself. From 254 on, fe announces two little-endian bytes, so
    // 254 is fe fe 00, and from 65536 on, ff announces four.
    const Case cases[] = {{253, hex("08fd")}, {254, hex("08fefe00")}, {65535, hex("08feffff")},
                          {65536, hex("08ff00000100")}};
    for (const Case& c : cases) {
        const QByteArray message = codec.encodeMessage(EncodableValue(QByteArray(c.length, 'x')));
        EXPECT_EQ(message.left(c.prefix.size()).toHex(), c.prefix.toHex()) << c.length;
        EXPECT_EQ(message.size(), c.prefix.size() + c.length);
    }
}

TEST(MessageCodec, WritesStringSizesInTheirShortestForm) {
    // A string's room is set aside for its longest UTF-8 before it is encoded: each case is a
    // length whose room is wider than its size, or just at a boundary.
    struct Case {
        const char* name;
        QString text;
        QByteArray prefix;
    };
    // The longest UTF-8 for a UTF-16 unit is three bytes. 85 ASCII letters could thus need 255
    // bytes, which would call for the three-byte prefix, but they take 85 and must get the
    // one-byte prefix 55. 21846 letters could need 65538 but take 21846, which is 0x5556, so the
    // two-byte form is right. 21846 three-byte signs do take 65538 and need the four-byte form.
    const Case cases[] = {
        {"84 two-byte letters", QString(84, QChar(0x10D)), hex("07a8")},
        {"85 ascii", QString(85, 'x'), hex("0755")},
        {"253 ascii", QString(253, 'x'), hex("07fd")},
        {"127 two-byte letters", QString(127, QChar(0x10D)), hex("07fefe00")},
        {"21846 ascii", QString(21846, 'x'), hex("07fe5655")},
        {"65535 ascii", QString(65535, 'x'), hex("07feffff")},
        {"21846 three-byte signs", QString(21846, QChar(0x20AC)), hex("07ff02000100")},
        {"pairs and ascii", QString(100, 'x') + QStringLiteral("😀😀"), hex("076c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray message = codec.encodeMessage(EncodableValue(c.text));
        EXPECT_EQ(message.left(c.prefix.size()).toHex(), c.prefix.toHex());
        // What follows the prefix must be exactly the text, so no unused part of the wider room
        // may remain in the message.
        EXPECT_EQ(message.mid(c.prefix.size()), c.text.toUtf8());
        EXPECT_EQ(*codec.decodeMessage(message).string(), c.text);
    }
}

TEST(MessageCodec, WritesUnpairedSurrogatesAsReplacementCharacters) {
    QString text = QStringLiteral("a😀");
    // A low half goes in front and a high half at the end, so neither finds a partner and the
    // complete pair in between must survive.
    text.insert(0, QChar(0xDC00));
    text.append(QChar(0xD800));
    const EncodableValue decoded = codec.decodeMessage(codec.encodeMessage(EncodableValue(text)));
    EXPECT_EQ(*decoded.string(), QStringLiteral("\uFFFDa😀\uFFFD"));
}

TEST(MessageCodec, ReadsALongSizeFormForASmallValue) {
    // fe 01 00 is the size 1 in its three-byte form. The writer would use the single byte 01, but
    // the reader does not insist on the shortest form.
    EXPECT_EQ(codec.decodeMessage(hex("0cfe0100" "00")), EncodableValue(EncodableList{EncodableValue()}));
}

TEST(MessageCodec, RefusesToWriteNestingItCouldNotRead) {
    // One list more than the deepest round trip above. Writing stops at the depth where reading
    // would fail, so no message is produced that the other side must refuse.
    EXPECT_THROW(codec.encodeMessage(nested(65)), CodecError);
}

TEST(MessageCodec, RejectsMalformedMessages) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Sixty-five list headers with one element each, closed by a null, which is one level past
    // what is accepted.
    QByteArray tooDeep;
    for (int i = 0; i < 65; ++i) tooDeep += hex("0c01");
    tooDeep += hex("00");
    // The sizes near four gigabytes stand before only a few bytes, so a size has to be checked
    // against what is left. An attempt to reserve that much could end in another exception, which
    // would fail the test. For the int64 list the count times 8 also exceeds 32 bits, so the check
    // must not be done in that width. A value that ends before the message does is an error as
    // well, and so is a map that holds the same key twice.
    const Case cases[] = {
        {"int32_truncated", hex("03010000")},
        {"int64_truncated", hex("0401000000000000")},
        {"double_padding_past_end", hex("06000000")},
        {"double_truncated", hex("06" "00000000000000" "00000000")},
        {"big_integer_type", hex("050130")},
        {"unknown_type_15", hex("0f")},
        {"unknown_type_255", hex("ff")},
        {"string_size_past_end", hex("070561")},
        {"size_marker_truncated", hex("07fe01")},
        {"four_gigabyte_bytes", hex("08ffffffffff00")},
        {"four_gigabyte_list", hex("0cffffffffff00")},
        {"huge_int64_list", hex("0affffffffff" "00000000000000000000")},
        {"map_size_past_end", hex("0d0500")},
        {"map_value_missing", hex("0d01070161")},
        {"trailing_bytes", hex("0000")},
        {"trailing_after_list", hex("0c010000")},
        {"nested_65", tooDeep},
        {"duplicate_map_key", hex("0d02070161" "00" "070161" "01")},
        {"overlong_utf8", hex("0702c080")},
        {"encoded_surrogate", hex("0703eda080")},
        {"truncated_utf8", hex("0702e282")},
        {"invalid_utf8_byte", hex("0701ff")},
    };
    for (const Case& c : cases) EXPECT_THROW(codec.decodeMessage(c.bytes), CodecError) << c.name;
}

TEST(MessageCodec, EveryTruncationOfAMessageIsAnError) {
    const QByteArray message = codec.encodeMessage(everything());
    // Sizes and counts stand in front of their content, so a cut leaves something announced but
    // absent. The loop starts at 1 because the empty message is valid and reads as null.
    for (qsizetype n = 1; n < message.size(); ++n)
        EXPECT_THROW(codec.decodeMessage(message.left(n)), CodecError) << "length " << n;
}

TEST(MessageCodec, ChangedBytesGiveAValueOrACodecErrorNeverACrash) {
    const QByteArray message = codec.encodeMessage(everything());
    // The values hit different parts of the format: 00, 01, 07 and 0d are the types null, true,
    // string and map, and fe and ff announce longer sizes. 7f and ff are not types.
    const char replacements[] = {'\x00', '\x01', '\x07', '\x0d', '\x7f', '\xfe', '\xff'};
    for (qsizetype i = 0; i < message.size(); ++i) {
        for (char r : replacements) {
            QByteArray changed = message;
            changed[i] = r;
            try {
                // The result is not looked at, since a changed byte may still form a valid
                // message. Any exception other than CodecError passes the empty handler and fails
                // the test.
                codec.decodeMessage(changed);
            } catch (const CodecError&) {
            }
        }
    }
}

TEST(MethodCodec, MethodCallRoundTrip) {
    const MethodCall call{QStringLiteral("shareFile"), EncodableValue(EncodableMap{
                                                           {key("path"), EncodableValue("/tmp/a b/č.skribbet")},
                                                           {key("title"), EncodableValue("")},
                                                       })};
    const MethodCall decoded = methods.decodeMethodCall(methods.encodeMethodCall(call));
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);
}

TEST(MethodCodec, ArgumentsAlignFromTheStartOfTheCall) {
    // "m" takes 3 bytes, the double's type byte the 4th; padding runs to offset 8.
    EXPECT_EQ(methods.encodeMethodCall({"m", 1.0}).toHex(), hex("07016d06" "00000000" "000000000000f03f").toHex());
    // The envelope's leading 00 and the double's type byte take offsets 0 and 1, so six zero bytes
    // lead up to offset 8. Encoding the value by itself and then putting the 00 in front would
    // misplace the padding.
    EXPECT_EQ(methods.encodeSuccessEnvelope(1.0).toHex(), hex("0006" "000000000000" "000000000000f03f").toHex());
}

TEST(MethodCodec, EnvelopesRoundTrip) {
    const EncodableValue list(EncodableList{"a.skribbet", "b.skribbetpack"});
    const auto success = methods.decodeEnvelope(methods.encodeSuccessEnvelope(list));
    // The kind of the result is asserted first, because std::get throws when the variant holds
    // another one.
    ASSERT_TRUE(std::holds_alternative<EncodableValue>(success));
    EXPECT_EQ(std::get<EncodableValue>(success), list);

    const auto error = methods.decodeEnvelope(
        methods.encodeErrorEnvelope("share_busy", QStringLiteral("Prilog se već priprema."), EncodableValue(3)));
    ASSERT_TRUE(std::holds_alternative<ChannelError>(error));
    EXPECT_EQ(std::get<ChannelError>(error).code(), "share_busy");
    EXPECT_EQ(std::get<ChannelError>(error).message(), QStringLiteral("Prilog se već priprema."));
    EXPECT_EQ(std::get<ChannelError>(error).details(), EncodableValue(3));

    // A null message stays apart from an empty one.
    const auto bare = methods.decodeEnvelope(methods.encodeErrorEnvelope("x"));
    ASSERT_TRUE(std::holds_alternative<ChannelError>(bare));
    EXPECT_FALSE(std::get<ChannelError>(bare).message().has_value());
    // An empty QString must come back as a message that is present but has no characters, which
    // the optional keeps apart from no message.
    const auto empty = methods.decodeEnvelope(methods.encodeErrorEnvelope("x", QString("")));
    EXPECT_EQ(std::get<ChannelError>(empty).message(), QString(""));

    // An empty reply means that nobody handled the call. The message codec alone would read the
    // same bytes as null, so the envelope has to be checked for emptiness first.
    EXPECT_TRUE(std::holds_alternative<StandardMethodCodec::NotImplemented>(methods.decodeEnvelope(QByteArray())));
}

TEST(MethodCodec, RejectsMalformedCallsAndEnvelopes) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A call is a string value for the name followed by one value for the arguments. The arguments
    // must be there even if null, and nothing may follow them.
    const Case calls[] = {
        {"empty", QByteArray()},
        {"name_not_string", hex("0301000000" "00")},
        {"arguments_missing", hex("07016d")},
        {"trailing", hex("07016d" "00" "00")},
    };
    for (const Case& c : calls) EXPECT_THROW(methods.decodeMethodCall(c.bytes), CodecError) << c.name;

    // The first byte is 0 for success and 1 for an error; other kinds are refused. Success carries
    // one value. An error carries a code that must be a string, a message that is a string or
    // null, and details that must be present even if null.
    const Case envelopes[] = {
        {"unknown_kind", hex("0200")},
        {"success_without_value", hex("00")},
        {"success_trailing", hex("000000")},
        {"error_code_not_string", hex("01" "00" "00" "00")},
        {"error_message_number", hex("01" "070178" "0301000000" "00")},
        {"error_details_missing", hex("01" "070178" "00")},
        {"error_trailing", hex("01" "070178" "00" "00" "00")},
    };
    for (const Case& c : envelopes) EXPECT_THROW(methods.decodeEnvelope(c.bytes), CodecError) << c.name;
}

TEST(EncodableValue, KeepsTypesApartAndLooksUpStringKeys) {
    // The C++ type of the argument picks the type that is written, so 1 and 1LL are different
    // values and would also be different map keys.
    EXPECT_NE(EncodableValue(1), EncodableValue(1LL));
    EXPECT_NE(EncodableValue(1), EncodableValue(1.0));
    EXPECT_NE(EncodableValue(QByteArray("a")), EncodableValue(std::vector<std::int32_t>{'a'}));
    // toInteger accepts both integer widths, but neither call converts between integers and
    // doubles, even when the number would fit.
    EXPECT_EQ(EncodableValue(1LL).toInteger(), 1);
    EXPECT_EQ(EncodableValue(1).toInteger(), 1);
    EXPECT_FALSE(EncodableValue(1.0).toInteger());
    EXPECT_FALSE(EncodableValue(1).toDouble());

    const EncodableValue map(EncodableMap{{key("id"), EncodableValue("x")}, {EncodableValue(1), EncodableValue(2)}});
    // Asserted because the next line reads through the pointer.
    ASSERT_NE(map.member("id"), nullptr);
    EXPECT_EQ(*map.member("id"), EncodableValue("x"));
    EXPECT_EQ(map.member("missing"), nullptr);
    // Asking a value that is not a map gives nullptr, as for a missing key, so callers need no
    // type check beforehand.
    EXPECT_EQ(EncodableValue("id").member("id"), nullptr);
}

}  // namespace
