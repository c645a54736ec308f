/*
 * Checks the text and order that the library shows for decks: size, date and category labels, the
 * three sort orders, and the cache of listed sizes. The labels and sorting are tested as functions
 * from values to results; the cache is the one object with state, and it is followed through
 * several listings and the signals it sends.
 */
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "ui/library/deck_labels.h"
#include "ui/library/deck_size_cache.h"
#include "ui/library/deck_sorting.h"
#include "support/pump_events.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SizeCase {
    qint64 bytes;
    const char* label;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes; }

class SizeLabel : public ::testing::TestWithParam<SizeCase> {};

// Below 1024 the label counts bytes. From there it gives one decimal up to 10240 bytes and whole
// kilobytes beyond, with no larger unit: 33,554,432 bytes is still "32768 KB".
TEST_P(SizeLabel, BytesThenKilobytesRoundedHalfUp) {
    EXPECT_EQ(deck_labels::size(GetParam().bytes), QString::fromUtf8(GetParam().label));
}

// 1280 / 1024 is 1.25 and 10752 / 1024 is 10.5, both exact ties. The format is chosen from the
// bytes before rounding, so 10239 gives "10.0 KB" while 10240 gives "10 KB".
INSTANTIATE_TEST_SUITE_P(Cases, SizeLabel,
                         ::testing::Values(SizeCase{0, "0 B"}, SizeCase{1023, "1023 B"}, SizeCase{1024, "1.0 KB"},
                                           SizeCase{1536, "1.5 KB"},
                                           // Exact ties go up (a float format would give 1.2 and 10).
                                           SizeCase{1280, "1.3 KB"}, SizeCase{10752, "11 KB"},
                                           SizeCase{10239, "10.0 KB"}, SizeCase{10240, "10 KB"},
                                           SizeCase{2'000'000, "1953 KB"}, SizeCase{33'554'432, "32768 KB"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // GoogleTest needs distinct names made of letters, digits and
                             // underscores, so the byte count is used with a letter in front.
                             return "b" + std::to_string(info.param.bytes);
                         });

TEST(CreatedLabel, LocalDayWithZeroPaddingAndAFinalPoint) {
    // Zagreb is an hour ahead of UTC in winter.
    const ScopedTimeZone zagreb("Europe/Zagreb");
    // 23:30 UTC is 00:30 the next day in Zagreb, so day, month and year all change.
    EXPECT_EQ(deck_labels::created(samples::time("2026-12-31T23:30:00Z")), "01.01.2027.");
    EXPECT_EQ(deck_labels::created(samples::time("2026-03-05T10:00:00Z")), "05.03.2026.");
}

TEST(CategoryPathLabel, FromTheAreaDownAndUnfiled) {
    LibraryOrganization org;
    org.categories = {samples::category("bio", "Biologija", std::nullopt), samples::category("cell", "Stanica", QString("bio")),
                      samples::category("dna", "DNK", QString("cell"))};
    org.documentCategories.set("deck-1", "dna");
    // Points at a category that is not in the list; it reads the same as deck-3, which has no
    // entry at all.
    org.documentCategories.set("deck-2", "gone");
    EXPECT_EQ(deck_labels::categoryPath("deck-1", org), "Biologija › Stanica › DNK");
    EXPECT_EQ(deck_labels::categoryPath("deck-2", org), "Nerazvrstano");
    EXPECT_EQ(deck_labels::categoryPath("deck-3", org), "Nerazvrstano");
}

TEST(CategoryPathLabel, ALoopShowsEachNameOnceAndAMissingParentEndsTheWalk) {
    LibraryOrganization org;
    org.categories = {samples::category("a", "Alfa", QString("c")), samples::category("b", "Beta", QString("a")), samples::category("c", "Gama", QString("b")),
                      samples::category("x", "Iks", QString("missing"))};
    org.documentCategories.set("loop", "a");
    org.documentCategories.set("orphan", "x");
    // The walk goes up from a (Alfa) to c (Gama) to b (Beta), then meets a again and stops. The
    // names are written from the top down, so the last one reached comes first.
    EXPECT_EQ(deck_labels::categoryPath("loop", org), "Beta › Gama › Alfa");
    EXPECT_EQ(deck_labels::categoryPath("orphan", org), "Iks");
}

SkribDocument titled(const QString& id, const QString& title, const char* created) {
    SkribDocument d = samples::deck(1);
    d.id = id;
    d.title = title;
    d.createdAt = samples::time(created);
    return d;
}

QStringList ids(const QList<SkribDocument>& decks) {
    QStringList list;
    for (const SkribDocument& d : decks) list << d.id;
    return list;
}

TEST(DeckSorting, EachOrderLeavesTheInputAlone) {
    const QList<SkribDocument> decks = {titled("c", QString::fromUtf8("ćevapi"), "2025-01-02T00:00:00Z"),
                                        titled("z", "Zebra", "2025-03-01T00:00:00Z"),
                                        titled("a", "abeceda", "2025-02-01T00:00:00Z")};
    // Newest first: March, February, January.
    EXPECT_EQ(ids(sortedDecks(decks, DeckSort::created)), QStringList({"z", "a", "c"}));
    // Code units after lower-casing: z (U+007A) before ć (U+0107).
    EXPECT_EQ(ids(sortedDecks(decks, DeckSort::name)), QStringList({"a", "z", "c"}));
    const QHash<QString, qint64> sizes = {{"c", 500}, {"z", 90}, {"a", 7000}};
    // The size order gets its sizes through a lookup that returns an optional. Largest first:
    // 7000, 500, 90.
    EXPECT_EQ(ids(sortedDecks(decks, DeckSort::size, [&](const QString& id) { return std::optional(sizes[id]); })),
              QStringList({"a", "c", "z"}));
    EXPECT_EQ(ids(decks), QStringList({"c", "z", "a"}));
}

// A refresh replaces the whole listing, so ids missing from the new one lose their size. The
// updated signal is sent only when the listing differs from the one held, which keeps an unchanged
// listing from setting off more work.
TEST(DeckSizeCache, KeepsTheListedSizesAndSaysWhenTheyChange) {
    DeckSizeCache cache;
    int updates = 0;
    QObject::connect(&cache, &DeckSizeCache::updated, [&] { ++updates; });
    EXPECT_FALSE(cache.size("a")) << "nothing listed yet";
    cache.refresh({{"a", 1200}, {"b", 40'000'000}});
    EXPECT_EQ(cache.size("a"), 1200);
    EXPECT_EQ(cache.size("b"), 40'000'000);
    EXPECT_EQ(updates, 1);

    cache.refresh({{"a", 1200}, {"b", 40'000'000}});
    EXPECT_EQ(updates, 1) << "the same listing changes nothing";

    cache.refresh({{"a", 900}});
    EXPECT_EQ(cache.size("a"), 900);
    EXPECT_FALSE(cache.size("b")) << "a deck no longer listed is forgotten";
    EXPECT_EQ(updates, 2);
}

}  // namespace
