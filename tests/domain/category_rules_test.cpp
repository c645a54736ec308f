/*
 * Checks the rules for ordering, naming, renaming and moving categories in a tree linked by parent
 * ids. Apart from nextSortOrder, which returns a number, the rules return the Problem found, or an
 * empty optional when the change is allowed. The tests share one small tree, built anew for each
 * test, so one of them can add to it without affecting the others.
 */
#include "domain/category_rules.h"

#include <gtest/gtest.h>

namespace {

using category_rules::Problem;

// Leaving out the parent puts the category at the top level. The id must be set, because children
// and the calls under test refer to it.
LibraryCategory cat(const QString& id, const QString& name, qint64 order, std::optional<QString> parent = {}) {
    LibraryCategory::Fields f;
    f.id = id;
    f.parentId = std::move(parent);
    return LibraryCategory(name, order, std::move(f));
}

// Jezici (area, 3) > Engleski (5) > Glagoli; Njemački (1) under Jezici; Povijest (area, 7).
class CategoryRules : public ::testing::Test {
protected:
    // Sort orders have gaps and don't follow the list's order, so that code which counts siblings
    // or takes the last one gives a wrong answer.
    CategoryRules() {
        tree.categories = {cat("area", "Jezici", 3), cat("t1", "Engleski", 5, QString("area")),
                           cat("t2", "Njemački", 1, QString("area")), cat("s1", "Glagoli", 0, QString("t1")),
                           cat("history", "Povijest", 7)};
    }
    LibraryOrganization tree;
};

// At the top level the largest of 3 and 7 gives 8, where counting would give 2; under "area" the
// largest of 5 and 1 gives 6.
TEST_F(CategoryRules, NextSortOrderFollowsTheLargestOfTheLevelNotItsSize) {
    EXPECT_EQ(category_rules::nextSortOrder(tree, std::nullopt), 8);
    EXPECT_EQ(category_rules::nextSortOrder(tree, QString("area")), 6);
    EXPECT_EQ(category_rules::nextSortOrder(tree, QString("s1")), 0) << "an empty level starts at 0";
    EXPECT_EQ(category_rules::nextSortOrder(LibraryOrganization{}, std::nullopt), 0);
}

TEST_F(CategoryRules, NewCategoryNames) {
    struct Case {
        const char* what;
        std::optional<QString> parent;
        QString name;
        std::optional<Problem> expected;
    };
    const QList<Case> cases{
        {"a free name", QString("area"), "Francuski", std::nullopt},
        {"a sibling's name in other letter case", QString("area"), "ENGLESKI", Problem::DuplicateName},
        {"a sibling's name with spaces around", QString("area"), "  engleski\u00a0", Problem::DuplicateName},
        {"a name taken only at another level", std::nullopt, "Engleski", std::nullopt},
        {"an area's name among the areas", std::nullopt, "povijest", Problem::DuplicateName},
        {"white space only", QString("area"), " \t\ufeff", Problem::BlankName},
        {"empty", std::nullopt, "", Problem::BlankName},
        {"the longest name", std::nullopt, QString(100, 'x'), std::nullopt},
        {"one letter too long", std::nullopt, QString(101, 'x'), Problem::NameTooLong},
        {"too long only before trimming", std::nullopt, " " + QString(100, 'x') + " ", std::nullopt},
        {"under a parent that is gone", QString("gone"), "Francuski", Problem::ParentMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(category_rules::newCategoryProblem(tree, c.parent, c.name), c.expected) << c.what;
}

// The category being renamed must be left out of the duplicate check, or changing only the case of
// its own name would be refused.
TEST_F(CategoryRules, RenameKeepsItsOwnNameAndRefusesASiblings) {
    EXPECT_EQ(category_rules::renameProblem(tree, "t1", "engleski"), std::nullopt) << "its own name in other case";
    EXPECT_EQ(category_rules::renameProblem(tree, "t1", "Njemački"), Problem::DuplicateName);
    EXPECT_EQ(category_rules::renameProblem(tree, "t1", "Povijest"), std::nullopt) << "an area's name, a level up";
    EXPECT_EQ(category_rules::renameProblem(tree, "t1", "  "), Problem::BlankName);
    EXPECT_EQ(category_rules::renameProblem(tree, "gone", "Nešto"), Problem::CategoryMissing);
}

TEST_F(CategoryRules, Moves) {
    struct Case {
        const char* what;
        QString category;
        std::optional<QString> parent;
        std::optional<Problem> expected;
    };
    // A second "Engleski" is allowed under another parent, and gives the table a category whose
    // move to "area" collides with "t1".
    tree.categories.append(cat("t3", "Engleski", 0, QString("history")));
    // The new parent's whole chain of ancestors matters, not just its direct parent: "s1" lies
    // under "t1", which lies under "area", so moving "area" under "s1" would close a loop. Moving
    // a category to where it already is stays allowed, so its own name must not count as a
    // duplicate.
    const QList<Case> cases{
        {"to the top level", "t1", std::nullopt, std::nullopt},
        {"under another area", "t2", QString("history"), std::nullopt},
        {"where it already is", "t1", QString("area"), std::nullopt},
        {"onto a level with its name", "t3", QString("area"), Problem::DuplicateName},
        {"under itself", "t1", QString("t1"), Problem::ParentInside},
        {"under its own child", "area", QString("s1"), Problem::ParentInside},
        {"under a parent that is gone", "t1", QString("gone"), Problem::ParentMissing},
        {"a category that is gone", "gone", std::nullopt, Problem::CategoryMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(category_rules::moveProblem(tree, c.category, c.parent), c.expected) << c.what;
}

}  // namespace
