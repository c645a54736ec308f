/*
 * Checks the tree functions behind the library page without a window or a store. Tests fill a
 * LibraryOrganization by hand through at(), call one function on it and compare the names, ids or
 * counts that come back. The functions that change a tree return a new one or throw FormatError.
 */
#include "ui/library/library_level.h"

#include "domain/category_rules.h"
#include "domain/format_error.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

namespace {

LibraryCategory at(const QString& id, const QString& name, const std::optional<QString>& parent, const char* created,
                   qint64 sortOrder = 0) {
    LibraryCategory::Fields f;
    f.id = id;
    f.parentId = parent;
    f.createdAt = samples::time(created);
    f.updatedAt = f.createdAt;
    return LibraryCategory(name, sortOrder, f);
}

QStringList names(const QList<LibraryCategory>& list) {
    QStringList out;
    for (const LibraryCategory& c : list) out << c.name();
    return out;
}

TEST(LibraryLevel, NameKeySpellsCroatianLettersAfterTheirPlainOnes) {
    // The "~" sorts after "z" in ASCII, so a marked letter follows every spelling with its plain
    // one: "cz" < "c~1" < "c~2".
    EXPECT_EQ(library_level::nameKey("ČŽŠĐĆ"), "c~1z~1s~1d~1c~2");
    EXPECT_EQ(library_level::nameKey("Dževa"), "dz~1eva");
}

TEST(LibraryLevel, SortsByDateThenNameKeyThenId) {
    LibraryOrganization tree;
    // The Zebra rows share date and name and are listed b before a, so only the tie-break on id
    // can put a at index 1.
    tree.categories = {at("b", "Zebra", std::nullopt, "2025-01-02T00:00:00Z"),
                       at("a", "Zebra", std::nullopt, "2025-01-02T00:00:00Z"),
                       at("c", "Ärmel", std::nullopt, "2025-01-01T00:00:00Z"),
                       at("d", "Šuma", std::nullopt, "2025-01-03T00:00:00Z")};
    using library_level::sortedCategories;
    EXPECT_EQ(names(sortedCategories(tree, std::nullopt, CategorySort::Newest)), (QStringList{"Šuma", "Zebra", "Zebra", "Ärmel"}));
    EXPECT_EQ(sortedCategories(tree, std::nullopt, CategorySort::Newest)[1].id(), "a");
    EXPECT_EQ(names(sortedCategories(tree, std::nullopt, CategorySort::Oldest)), (QStringList{"Ärmel", "Zebra", "Zebra", "Šuma"}));
    EXPECT_EQ(sortedCategories(tree, std::nullopt, CategorySort::Oldest)[1].id(), "a");
    // Ä is not folded to a plain a, so Ärmel lands after Zebra instead of first.
    EXPECT_EQ(names(sortedCategories(tree, std::nullopt, CategorySort::NameAsc)), (QStringList{"Šuma", "Zebra", "Zebra", "Ärmel"}));
    // Ties keep the ascending name and id order in a descending sort.
    const auto desc = sortedCategories(tree, std::nullopt, CategorySort::NameDesc);
    EXPECT_EQ(names(desc), (QStringList{"Ärmel", "Zebra", "Zebra", "Šuma"}));
    EXPECT_EQ(desc[1].id(), "a");
}

TEST(LibraryLevel, CountsPathsAndFlattening) {
    LibraryOrganization tree;
    // Engleski is listed before Njemački but has the higher sortOrder, 1 against 0.
    tree.categories = {at("area", "Jezici", std::nullopt, "2025-01-01T00:00:00Z"),
                       at("t1", "Engleski", QString("area"), "2025-01-01T00:00:00Z", 1),
                       at("t2", "Njemački", QString("area"), "2025-01-01T00:00:00Z", 0),
                       at("s1", "Glagoli", QString("t1"), "2025-01-01T00:00:00Z")};
    tree.documentCategories.set("d1", "t1");
    tree.documentCategories.set("d2", "s1");
    tree.documentCategories.set("d3", "t2");
    tree.documentCategories.set("d4", "area");
    // The count covers the whole subtree: area has d4 itself plus d1, d2 and d3 below it, while t1
    // has d1 plus d2 in its subtopic.
    EXPECT_EQ(library_level::setCount(tree, "area"), 4);
    EXPECT_EQ(library_level::setCount(tree, "t1"), 2);
    EXPECT_EQ(names(library_level::categoryPath(tree, QString("s1"))), (QStringList{"Jezici", "Engleski", "Glagoli"}));
    // Children with orders 0 and 1 make the next one 2; a category without children starts at 0.
    EXPECT_EQ(category_rules::nextSortOrder(tree, QString("area")), 2);
    EXPECT_EQ(category_rules::nextSortOrder(tree, QString("s1")), 0);

    // Naming t1 leaves out its subtree too, so Glagoli is missing as well. Each dot stands for one
    // level of depth.
    QStringList rows;
    for (const FlatCategory& row : library_level::flattenedCategories(tree, {"t1"}))
        rows << QString(row.depth, '.') + row.category.name();
    EXPECT_EQ(rows, (QStringList{"Jezici", ".Njemački"}));
}

TEST(LibraryLevel, ACycleEndsThePathInsteadOfLooping) {
    LibraryOrganization tree;
    // Going up from a reaches b, whose parent is a again; the walk stops there, and listing from
    // the top down gives B, A.
    tree.categories = {at("a", "A", QString("b"), "2025-01-01T00:00:00Z"), at("b", "B", QString("a"), "2025-01-01T00:00:00Z")};
    EXPECT_EQ(names(library_level::categoryPath(tree, QString("a"))), (QStringList{"B", "A"}));
}

TEST(LibraryLevel, ChangesCheckTheTreeTheyAreGiven) {
    LibraryOrganization tree;
    tree.categories = {at("area", "Jezici", std::nullopt, "2025-01-01T00:00:00Z"),
                       at("t1", "Engleski", QString("area"), "2025-01-01T00:00:00Z")};
    // The name clashes with Engleski because letter case is ignored among siblings.
    EXPECT_THROW(library_level::withNewCategory(tree, QString("area"), {"ENGLESKI", {}, {}}), FormatError);
    EXPECT_THROW(library_level::withMovedCategory(tree, "area", QString("t1")), FormatError) << "into its own subtree";
    const LibraryOrganization moved = library_level::withMovedCategory(tree, "t1", std::nullopt);
    EXPECT_EQ(moved.category(QString("t1"))->parentId(), std::nullopt);
    // Jezici already holds order 0 at the top level, so the moved topic is placed behind it with
    // 1.
    EXPECT_EQ(moved.category(QString("t1"))->sortOrder(), 1);
}

}  // namespace
