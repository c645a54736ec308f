// Limits every JSON text of outside origin is read within, and the one reader all formats share.
#include "domain/ai_cards_project.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/library_pack_codec.h"
#include "domain/skrib_document.h"
#include "support/crafted_files.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kJson = QStringLiteral("Neispravan JSON zapis.");

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// A legacy deck whose extra member nests so that the deepest array lies `depth` levels down,
// the deck's own object counted.
QByteArray legacyDeckNested(int depth) {
    QByteArray text = samples::deck(1).encodeLegacy();
    const QByteArray extra = "\"extra\":" + crafted::nestedArrays(depth - 1, "1") + ",";
    return text.insert(1, extra);
}

TEST(JsonNesting, DeckAtTheLimitIsReadOneLevelDeeperRefused) {
    EXPECT_EQ(SkribDocument::decode(legacyDeckNested(64)).cards.size(), 1);
    EXPECT_EQ(errorOf([] { SkribDocument::decode(legacyDeckNested(65)); }), kJson);
}

// The limit holds whatever lies innermost: an empty array or object, which the parser itself
// counts one level less, a value, or an object holding the last array.
TEST(JsonNesting, LimitHoldsForEveryInnermostShape) {
    const struct { const char* what; QByteArray inner; int extraLevels; } shapes[] = {
        {"empty array", "[]", 1}, {"empty object", "{}", 1}, {"number", "1", 0}, {"object", R"({"a":[]})", 2},
    };
    for (const auto& shape : shapes) {
        for (const int depth : {63, 64, 65}) {
            const QByteArray text = crafted::nestedArrays(depth - shape.extraLevels, shape.inner);
            if (depth <= 64) {
                EXPECT_NO_THROW(parseJsonText(text)) << shape.what << " at depth " << depth;
            } else {
                EXPECT_EQ(errorOf([&] { parseJsonText(text); }), kJson) << shape.what << " at depth " << depth;
            }
        }
    }
}

TEST(JsonNesting, BracketsInsideStringsDoNotCount) {
    const QByteArray text = R"({"a":"[[[[\"[[[[","b":[)" + crafted::nestedArrays(62) + "]}";
    EXPECT_NO_THROW(parseJsonText(text));
    EXPECT_EQ(errorOf([] { parseJsonText(QByteArray(R"({"a":"\\","b":)") + crafted::nestedArrays(64) + "}"); }), kJson);
}

TEST(JsonNumbers, IntegersBeyondSixtyFourBitsReadAsFloats) {
    const Json json = parseJsonText(QByteArray(
        R"({"u":18446744073709551615,"big":18446744073709551616,"i":-9223372036854775808,"neg":-9223372036854775809,)"
        R"("s":"18446744073709551616","e":1e2,"arr":[123456789012345678901234567890]})"));
    EXPECT_TRUE(json["u"].is_number_unsigned());
    EXPECT_TRUE(json["big"].is_number_float());
    EXPECT_EQ(json["big"].get<double>(), 18446744073709551616.0);
    EXPECT_TRUE(json["i"].is_number_integer() && !json["i"].is_number_float());
    EXPECT_TRUE(json["neg"].is_number_float());
    EXPECT_EQ(json["s"], "18446744073709551616");
    EXPECT_EQ(json["arr"][0].get<double>(), 123456789012345678901234567890.0);
    EXPECT_EQ(errorOf([] { parseJsonText(QByteArray("[1" + QByteArray(400, '0') + "]")); }), kJson);
}

TEST(JsonNesting, CraftedArchivesAreRefused) {
    const QByteArray deck = crafted::nestedJsonDeck();
    EXPECT_LT(deck.size(), 64 * 1024);
    EXPECT_EQ(errorOf([&] { SkribDocument::decode(deck); }), kJson);
    EXPECT_EQ(errorOf([] { LibraryPackCodec::decode(crafted::nestedJsonPack()); }), kJson);
}

// The draft of the card maker reads through the same reader as every other file.
class AiDraftReading : public ::testing::Test {
protected:
    ClockOverride clock{[] { return UtcTime::fromMillis(1740816900000); }};
};

TEST_F(AiDraftReading, EscapedLoneSurrogateReadsAsReplacementCharacter) {
    QByteArray text = AiCardsProject{.title = "Biologija"}.encode();
    text.replace("\"Biologija\"", R"("Bio\ud800logija")");
    EXPECT_EQ(AiCardsProject::decode(text).title, QStringLiteral("Bio") + QChar(0xFFFD) + QStringLiteral("logija"));
}

TEST_F(AiDraftReading, ByteOrderMarkAndDeepNestingAreRefused) {
    const QString damaged = QStringLiteral("Nacrt izrade kartica je oštećen.");
    const QByteArray text = AiCardsProject{.title = "Biologija"}.encode();
    EXPECT_EQ(errorOf([&] { AiCardsProject::decode("\xEF\xBB\xBF" + text); }), damaged);
    QByteArray nested = text;
    nested.insert(1, "\"extra\":" + crafted::nestedArrays(64) + ",");
    EXPECT_EQ(errorOf([&] { AiCardsProject::decode(nested); }), damaged);
}

}  // namespace
