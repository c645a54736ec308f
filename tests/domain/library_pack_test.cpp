/*
 * Checks how a pack name is made free and how a category subtree is cut out of a library into a
 * pack. The pack tests build a sample library, call LibraryPack::select with a root category and a
 * set of deck ids, then read the pack's paths, categories, filings and decks. Refusals are
 * compared by their exact sentence, so a changed message breaks these tests just as a changed rule
 * does. The fixture pins the clock because select gives a copied category a new update time.
 */
#include "domain/format_error.h"
#include "domain/library_pack.h"
#include "domain/unique_pack_name.h"
#include "support/document_samples.h"
#include "support/pack_samples.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pack_samples;

namespace {

const UtcTime kNow = samples::time("2025-06-01T12:00:00Z");

class LibraryPackTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this override lives through the whole test
    // body and ends with it.
    ClockOverride clock{[] { return kNow; }};
};

QSet<QString> idsOf(const QList<SkribDocument>& documents) {
    QSet<QString> ids;
    for (const SkribDocument& d : documents) ids.insert(d.id);
    return ids;
}

// Comparing sets leaves the order of the categories open; a category listed twice would not show
// here either.
QSet<QString> categoryIds(const LibraryOrganization& org) {
    QSet<QString> ids;
    for (const LibraryCategory& c : org.categories) ids.insert(c.id());
    return ids;
}

TEST(UniquePackName, MakesNamesFreeIgnoringCase) {
    const QString hundred(100, u'a');
    const QString emoji = QStringLiteral("\U0001F600");  // two code units
    // 95 units, then a pair that a cut to 96 would split.
    const QString pairAtCut = QString(95, u'b') + emoji + QStringLiteral("cc");
    // The expected names follow from a default limit of 100 code units. The suffix " (2)" takes 4,
    // so a full-length name keeps 96. For pairAtCut, unit 96 is the first half of the emoji, so
    // the whole pair goes and 95 letters plus the suffix remain, 99 units in all.
    struct Case { const char* name; QString input; QStringList existing; QString expected; };
    const Case cases[] = {
        {"free name is trimmed", QStringLiteral("  Jezici \uFEFF"), {QStringLiteral("Povijest")}, QStringLiteral("Jezici")},
        {"clash in other case", QStringLiteral("  jezici  "), {QStringLiteral("JEZICI")}, QStringLiteral("jezici (2)")},
        {"second candidate taken too", QStringLiteral("Jezici"), {QStringLiteral("jezici"), QStringLiteral("JEZICI (2)")},
         QStringLiteral("Jezici (3)")},
        {"full-length name is cut for the suffix", hundred, {hundred}, QString(96, u'a') + QStringLiteral(" (2)")},
        {"cut keeps a surrogate pair whole", pairAtCut, {pairAtCut}, QString(95, u'b') + QStringLiteral(" (2)")},
    };
    for (const Case& c : cases) EXPECT_EQ(uniquePackName(c.input, c.existing), c.expected) << c.name;

    // Taken are "x" and "X (2)" to "X (12)", so the first free number is 13. Going past 9 shows
    // that the suffix is counted as a number and may grow by a digit.
    QStringList many{QStringLiteral("x")};
    for (int n = 2; n <= 12; ++n) many.append(QStringLiteral("X (%1)").arg(n));
    EXPECT_EQ(uniquePackName(QStringLiteral("x"), many), QStringLiteral("x (13)"));
    // The third argument replaces the limit of 100: 200 units less the 4 of the suffix leave 196
    // letters.
    EXPECT_EQ(uniquePackName(QString(200, u't'), {QString(200, u'T')}, 200), QString(196, u't') + QStringLiteral(" (2)"));
}

// Blank and overlong names share one sentence. A no-break space counts as blank, and the name is
// measured after trimming: 100 letters between two spaces are 102 units on input, yet they are
// accepted.
TEST(UniquePackName, RefusesEmptyAndOverlongNames) {
    const QString message = QStringLiteral("Naziv je prazan ili predugačak.");
    for (const QString& name : {QString(), QStringLiteral(" \t\u00A0 "), QString(101, u'a')})
        EXPECT_EQ(errorOf([&] { uniquePackName(name, {}); }), message) << name.size();
    EXPECT_EQ(errorOf([&] { uniquePackName(QString(201, u'a'), {}, 200); }), message);
    EXPECT_EQ(uniquePackName(QStringLiteral(" ") + QString(100, u'a') + QStringLiteral(" "), {}), QString(100, u'a'));
}

// No deck is selected here, so the paths depend on the categories alone. An unknown id gives an
// empty string instead of an error.
TEST_F(LibraryPackTest, PathJoinsNamesFromTheTop) {
    const Library lib = library(4);
    const LibraryPack pack = LibraryPack::select(lib.organization, lib.documents, kArea, {});
    EXPECT_EQ(pack.path(kVerbs), QStringLiteral("Jezici \u203A Engleski \u203A Glagoli"));
    EXPECT_EQ(pack.path(kArea), QStringLiteral("Jezici"));
    EXPECT_EQ(pack.path(QStringLiteral("nema")), QString());
    EXPECT_EQ(pack.root().name(), QStringLiteral("Jezici"));
}

TEST_F(LibraryPackTest, SelectCutsOutTheSubtreeWithCopiedDecks) {
    const Library lib = library(8);
    // Gaps between the chosen decks make positions in the pack differ from those in the library:
    // deck-003 is at index 2 there and at index 1 here.
    const QSet<QString> selected{QStringLiteral("deck-001"), QStringLiteral("deck-003"), QStringLiteral("deck-007")};
    const LibraryPack pack = LibraryPack::select(lib.organization, lib.documents, kArea, selected);

    EXPECT_EQ(pack.rootId, kArea);
    EXPECT_EQ(categoryIds(pack.organization), (QSet<QString>{kArea, kEnglish, kVerbs, kGerman}));
    EXPECT_EQ(pack.organization.children(std::nullopt).size(), 1);
    // Library order is kept for decks and filing; each deck is an equal, separate copy.
    ASSERT_EQ(pack.documents.size(), 3);
    EXPECT_EQ(pack.documents[0].id, QStringLiteral("deck-001"));
    EXPECT_EQ(pack.documents[2].id, QStringLiteral("deck-007"));
    EXPECT_EQ(pack.organization.documentCategories.keys(),
              QStringList({QStringLiteral("deck-001"), QStringLiteral("deck-003"), QStringLiteral("deck-007")}));
    EXPECT_EQ(pack.organization.documentCategories.value(QStringLiteral("deck-003")), kVerbs);
    // Equal encodings show that the content survived the copy, while the buffer check below shows
    // that the thumbnail bytes were duplicated and not merely shared.
    EXPECT_EQ(encodeSkribArchive(pack.documents[1]), encodeSkribArchive(lib.documents[2]));
    EXPECT_FALSE(pack.documents[1].thumbnail.sameBuffer(lib.documents[2].thumbnail));
    EXPECT_EQ(pack.cardCount(), 6);

    // Cover and creation time come over from the library's category, but the update time is the
    // pinned clock's, so the copy is not equal to its original in every field.
    const LibraryCategory verbs = *pack.organization.category(kVerbs);
    const LibraryCategory original = *lib.organization.category(kVerbs);
    EXPECT_EQ(verbs.thumbnail(), original.thumbnail());
    EXPECT_EQ(verbs.createdAt(), original.createdAt());
    EXPECT_EQ(verbs.updatedAt(), kNow);
}

// The chosen category loses its parent, as a pack's root must stand at the top, while the link
// from its child to it stays. Paths therefore start at "Engleski", and the sibling "Njemački" is
// left out.
TEST_F(LibraryPackTest, SelectingASubcategoryMakesItTheOnlyArea) {
    const Library lib = library(8);
    const LibraryPack pack = LibraryPack::select(lib.organization, lib.documents, kEnglish, {QStringLiteral("deck-003")});
    EXPECT_EQ(categoryIds(pack.organization), (QSet<QString>{kEnglish, kVerbs}));
    EXPECT_EQ(pack.root().parentId(), std::nullopt);
    EXPECT_EQ(pack.organization.category(kVerbs)->parentId(), kEnglish);
    EXPECT_EQ(pack.path(kVerbs), QStringLiteral("Engleski \u203A Glagoli"));
}

// A pack needs its root category but no decks, so validate must accept an empty document list.
TEST_F(LibraryPackTest, EmptySelectionIsAValidPack) {
    const Library lib = library(4);
    const LibraryPack pack = LibraryPack::select(lib.organization, lib.documents, kGerman, {});
    EXPECT_TRUE(pack.documents.isEmpty());
    EXPECT_EQ(categoryIds(pack.organization), QSet<QString>{kGerman});
    EXPECT_NO_THROW(pack.validate());
}

TEST_F(LibraryPackTest, SelectRefusesDecksOutsideTheSubtree) {
    Library lib = library(4);
    // The deck is added to the documents but gets no entry in documentCategories, so the library
    // knows it without its belonging to any area.
    SkribDocument unfiled = deck(QStringLiteral("deck-unfiled"), QStringLiteral("Bez kategorije"), 77);
    lib.documents.append(unfiled);
    const QString outside = QStringLiteral("Odabrani skup ne pripada području.");
    struct Case { const char* name; QString root; QSet<QString> selected; QString message; };
    // One bad id refuses the whole selection, even beside a good one such as deck-001. The last
    // row selects nothing, so only the root can be at fault.
    const Case cases[] = {
        {"unfiled deck", kArea, {QStringLiteral("deck-unfiled")}, outside},
        {"deck of another area", kArea, {QStringLiteral("deck-001"), QStringLiteral("deck-povijest")}, outside},
        {"deck of a sibling", kEnglish, {QStringLiteral("deck-004")}, outside},
        {"unknown deck", kArea, {QStringLiteral("deck-nema")}, outside},
        {"unknown root", QStringLiteral("nema"), {}, QStringLiteral("Područje ne postoji.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LibraryPack::select(lib.organization, lib.documents, c.root, c.selected); }), c.message)
            << c.name;
}

// Each broken pack is a copy of a valid one with one change, so the sentence it gets belongs to
// that rule. The full pack of exactly 100 decks shows that the limit is inclusive.
TEST_F(LibraryPackTest, ValidateRules) {
    const Library lib = library(100);
    LibraryPack full = LibraryPack::select(lib.organization, lib.documents, kArea, idsOf(lib.documents.mid(0, 100)));
    ASSERT_EQ(full.documents.size(), 100);
    EXPECT_NO_THROW(full.validate());

    LibraryPack tooMany = full;
    tooMany.documents.append(deck(QStringLiteral("deck-101"), QStringLiteral("Skup 101"), 101));
    // Filing the extra deck keeps the hierarchy consistent, which leaves the count of 101 as the
    // reason for the refusal.
    tooMany.organization.documentCategories.set(QStringLiteral("deck-101"), kArea);

    const LibraryPack small = LibraryPack::select(lib.organization, lib.documents, kArea, idsOf(lib.documents.mid(0, 4)));
    LibraryPack twoAreas = small;
    twoAreas.organization.categories.append(*lib.organization.category(kHistory));
    LibraryPack wrongRoot = small;
    // kEnglish is in the pack but has a parent, so it cannot be the root.
    wrongRoot.rootId = kEnglish;
    LibraryPack repeated = small;
    repeated.documents.append(repeated.documents.first());
    LibraryPack unfiled = small;
    unfiled.organization.documentCategories.remove(QStringLiteral("deck-002"));
    LibraryPack missing = small;
    // The last deck goes but its filing stays: the reverse of the unfiled pack above, with a
    // sentence of its own.
    missing.documents.removeLast();
    LibraryPack badDeck = small;
    badDeck.documents[3].cards.clear();
    LibraryPack badOrganization = small;
    badOrganization.organization.documentCategories.set(QStringLiteral("deck-001"), QStringLiteral("nema"));

    const QString hierarchy = QStringLiteral("Paket mora sadržavati jednu povezanu hijerarhiju.");
    // The packs are held by reference, so they must outlive the table; they are locals of the same
    // test.
    struct Case { const char* name; const LibraryPack& pack; QString message; };
    const Case cases[] = {
        {"101 decks", tooMany, QStringLiteral("Paket može sadržavati najviše 100 skupova.")},
        {"two areas", twoAreas, hierarchy},
        {"root is not the area", wrongRoot, hierarchy},
        {"repeated deck", repeated, QStringLiteral("Neispravni ili ponovljeni skupovi u paketu.")},
        {"deck not filed", unfiled, QStringLiteral("Neispravni ili ponovljeni skupovi u paketu.")},
        {"filed deck missing", missing, QStringLiteral("Nedostaje skup naveden u hijerarhiji.")},
        {"deck without cards", badDeck, QStringLiteral("Skup mora sadržavati 1–2000 kartica.")},
        {"filing to an unknown category", badOrganization, QStringLiteral("Skup je povezan s nepoznatom kategorijom.")},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf([&] { c.pack.validate(); }), c.message) << c.name;
}

}  // namespace
