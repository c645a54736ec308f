#include "domain/format_error.h"
#include "domain/pack_import_plan.h"
#include "support/document_samples.h"
#include "support/pack_samples.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pack_samples;

namespace {

const UtcTime kNow = samples::time("2025-06-01T12:00:00Z");

class PackImportPlanTest : public ::testing::Test {
protected:
    ClockOverride clock{[] { return kNow; }};

    // The library that receives the pack: another copy of the sample library with its decks.
    Library target = library(8);

    // A pack of the sample area with its first `decks` decks (deck-001 in the area itself, deck-002
    // in "Engleski", deck-003 in "Glagoli", deck-004 in "Njemački", ...).
    static LibraryPack pack(int decks) {
        const Library lib = library(decks);
        QSet<QString> ids;
        for (int i = 0; i < decks; ++i) ids.insert(lib.documents[i].id);
        return LibraryPack::select(lib.organization, lib.documents, kArea, ids);
    }

    PackImportPlan plan(const LibraryPack& p, const PackImportOptions& options) {
        return PackImportPlan::create(p, target.organization, target.documents, options);
    }

    // Applies a plan as the store would, so a second import sees the first.
    void apply(const PackImportPlan& p) {
        target.organization = p.organization;
        target.documents += p.documents;
    }

    static const LibraryCategory& named(const QList<LibraryCategory>& list, const QString& name) {
        for (const LibraryCategory& c : list)
            if (c.name() == name) return c;
        throw std::out_of_range(name.toStdString());
    }
};

TEST_F(PackImportPlanTest, NewAreaGetsAFreeNameTheNextSortOrderAndTheRootCover) {
    const LibraryPack p = pack(4);
    const PackImportPlan result = plan(p, {std::nullopt, QStringLiteral("JEZICI")});

    const LibraryCategory area = *result.organization.category(result.rootCategoryId);
    EXPECT_EQ(area.name(), QStringLiteral("JEZICI (2)"));
    EXPECT_EQ(area.parentId(), std::nullopt);
    EXPECT_EQ(area.sortOrder(), 2);  // areas of the library have 0 and 1
    EXPECT_EQ(area.thumbnail(), p.root().thumbnail());
    EXPECT_EQ(area.thumbnailMime(), QStringLiteral("image/png"));
    EXPECT_EQ(area.createdAt(), kNow);

    // The subtree below it keeps its shape, names and covers under new ids.
    const QList<LibraryCategory> children = result.organization.children(area.id());
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].name(), QStringLiteral("Engleski"));
    EXPECT_EQ(children[1].name(), QStringLiteral("Njemački"));
    const QList<LibraryCategory> grandchildren = result.organization.children(children[0].id());
    ASSERT_EQ(grandchildren.size(), 1);
    EXPECT_EQ(grandchildren[0].name(), QStringLiteral("Glagoli"));
    EXPECT_EQ(grandchildren[0].thumbnailMime(), QStringLiteral("image/webp"));
    EXPECT_EQ(result.organization.categories.size(), target.organization.categories.size() + 4);

    // The library's own part is unchanged.
    for (const LibraryCategory& c : target.organization.categories)
        EXPECT_EQ(result.organization.category(c.id()), c);
    for (const QString& id : target.organization.documentCategories.keys())
        EXPECT_EQ(result.organization.documentCategories.value(id), target.organization.documentCategories.value(id));

    // Decks go where their pack categories went.
    ASSERT_EQ(result.documents.size(), 4);
    const auto filed = [&](int i) { return *result.organization.documentCategories.value(result.documents[i].id); };
    EXPECT_EQ(filed(0), area.id());
    EXPECT_EQ(filed(1), children[0].id());
    EXPECT_EQ(filed(2), grandchildren[0].id());
    EXPECT_EQ(filed(3), children[1].id());
}

TEST_F(PackImportPlanTest, DecksAreFreshCopiesWithTheSameContent) {
    const LibraryPack p = pack(4);
    const PackImportPlan result = plan(p, {std::nullopt, QStringLiteral("Uvoz")});

    QSet<QString> used;
    for (const LibraryCategory& c : target.organization.categories) used.insert(c.id());
    for (const SkribDocument& d : target.documents) used.insert(d.id);
    for (const SkribDocument& d : p.documents) {
        used.insert(d.id);
        for (const SkribCard& c : d.cards) used.insert(c.id);
    }
    QSet<QString> handedOut;
    const auto fresh = [&](const QString& id) {
        EXPECT_TRUE(isValidId(id));
        EXPECT_FALSE(used.contains(id)) << id.toStdString();
        EXPECT_FALSE(handedOut.contains(id)) << id.toStdString();
        handedOut.insert(id);
    };
    for (const LibraryCategory& c : result.organization.categories)
        if (!target.organization.category(c.id())) fresh(c.id());
    for (qsizetype i = 0; i < result.documents.size(); ++i) {
        const SkribDocument& d = result.documents[i];
        fresh(d.id);
        for (const SkribCard& c : d.cards) fresh(c.id);
        EXPECT_EQ(d.createdAt, kNow);
        EXPECT_EQ(d.updatedAt, kNow);
        EXPECT_EQ(content(d), content(p.documents[i])) << i;
        // A copy of its own: no buffer is shared with the pack.
        EXPECT_FALSE(d.thumbnail.sameBuffer(p.documents[i].thumbnail));
    }
}

TEST_F(PackImportPlanTest, MergingTwiceIntoOneAreaSuffixesOnlyTheTopLevel) {
    // The receiving library has an area "Jezici" with a deck "Skup 1" filed in it.
    target = library(1);
    const LibraryPack p = pack(4);
    const PackImportOptions into{kArea, QStringLiteral("ignored")};
    const PackImportPlan first = plan(p, into);
    apply(first);
    const PackImportPlan second = plan(p, into);

    EXPECT_EQ(first.rootCategoryId, kArea);
    const LibraryCategory area = *second.organization.category(kArea);
    EXPECT_EQ(area.name(), QStringLiteral("Jezici"));
    EXPECT_EQ(area.thumbnail(), target.organization.category(kArea)->thumbnail());
    EXPECT_EQ(area.updatedAt(), samples::time("2025-01-11T10:00:00Z"));

    // Under the area: the library's own two, the first import's two, then the second's suffixed.
    QStringList names;
    for (const LibraryCategory& c : second.organization.children(kArea)) names.append(c.name());
    EXPECT_EQ(names, QStringList({"Engleski", "Njemački", "Engleski (2)", "Njemački (2)", "Engleski (3)", "Njemački (3)"}));
    EXPECT_EQ(second.organization.children(kArea).last().sortOrder(), 5);

    // Deeper categories and their decks keep their names: their parents are new.
    const LibraryCategory english3 = named(second.organization.children(kArea), QStringLiteral("Engleski (3)"));
    EXPECT_EQ(second.organization.children(english3.id()).first().name(), QStringLiteral("Glagoli"));
    QStringList titles;
    for (const SkribDocument& d : second.documents) titles.append(d.title);
    // "Skup 1" is filed in the area itself, where the library and the first import already have one.
    EXPECT_EQ(titles, QStringList({"Skup 1 (3)", "Skup 2", "Skup 3", "Skup 4"}));
    EXPECT_EQ(first.documents.first().title, QStringLiteral("Skup 1 (2)"));
}

TEST_F(PackImportPlanTest, TitlesClashOnlyWithinTheTargetCategory) {
    // Two pack decks with one title in the same category, and one the same in another category.
    LibraryPack p = pack(1);
    SkribDocument twin = p.documents.first().copy();
    twin.id = QStringLiteral("deck-twin");
    twin.title = QStringLiteral("SKUP 1");
    SkribDocument elsewhere = twin.copy();
    elsewhere.id = QStringLiteral("deck-elsewhere");
    p.documents += {twin, elsewhere};
    p.organization.documentCategories.set(twin.id, kArea);
    p.organization.documentCategories.set(elsewhere.id, kGerman);
    const PackImportPlan result = plan(p, {std::nullopt, QStringLiteral("Novo")});
    QStringList titles;
    for (const SkribDocument& d : result.documents) titles.append(d.title);
    EXPECT_EQ(titles, QStringList({"Skup 1", "SKUP 1 (2)", "SKUP 1"}));
}

TEST_F(PackImportPlanTest, Refusals) {
    const LibraryPack p = pack(2);
    LibraryPack broken = p;
    broken.documents.removeLast();
    LibraryOrganization crowded = target.organization;
    while (crowded.categories.size() < 497) crowded.categories.append(LibraryCategory(QStringLiteral("Popuna"), 0));

    const QString gone = QStringLiteral("Odabrano područje više ne postoji.");
    struct Case { const char* name; std::function<void()> run; QString message; };
    const Case cases[] = {
        {"unknown area", [&] { plan(p, {QStringLiteral("nema"), {}}); }, gone},
        {"area that has a parent", [&] { plan(p, {kEnglish, {}}); }, gone},
        {"blank new name", [&] { plan(p, {std::nullopt, QStringLiteral("  ")}); },
         QStringLiteral("Naziv je prazan ili predugačak.")},
        {"overlong new name", [&] { plan(p, {std::nullopt, QString(101, u'n')}); },
         QStringLiteral("Naziv je prazan ili predugačak.")},
        {"invalid pack", [&] { plan(broken, {std::nullopt, QStringLiteral("Novo")}); },
         QStringLiteral("Nedostaje skup naveden u hijerarhiji.")},
        // 497 + the new area and its three categories passes 500.
        {"too many categories",
         [&] { PackImportPlan::create(p, crowded, target.documents, {std::nullopt, QStringLiteral("Novo")}); },
         QStringLiteral("Biblioteka ima previše kategorija.")},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.run), c.message) << c.name;

    crowded.categories.removeLast();
    EXPECT_EQ(PackImportPlan::create(p, crowded, target.documents, {std::nullopt, QStringLiteral("Novo")})
                  .organization.categories.size(),
              500);
}

}  // namespace
