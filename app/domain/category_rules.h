#pragma once

#include "domain/library_organization.h"

#include <QString>

#include <optional>

// The rules a change of the category tree must keep: a name that is not blank, fits and is not taken
// by a sibling (ignoring letter case), a parent that exists and is not inside the category itself,
// and the sort order a category takes at the end of its new level. Each check names the first rule a
// change breaks; the screens say it in their own words.
namespace category_rules {

enum class Problem {
    BlankName,        // nothing but white space
    NameTooLong,      // longer than LibraryOrganization::kMaxNameLength once trimmed
    DuplicateName,    // a sibling already has the name
    CategoryMissing,  // the category to change is not in the tree
    ParentMissing,    // the chosen parent is not in the tree
    ParentInside,     // the chosen parent is the category itself or below it
};

// One past the largest sort order under the parent (none: the areas); 0 for an empty level.
qint64 nextSortOrder(const LibraryOrganization& organization, const std::optional<QString>& parentId);

// Whether a category under the parent other than `exceptId` has the name, both trimmed, ignoring
// letter case.
bool duplicateName(const LibraryOrganization& organization, const QString& name, const std::optional<QString>& parentId,
                   const std::optional<QString>& exceptId = std::nullopt);

// A new category named `name` under the parent.
std::optional<Problem> newCategoryProblem(const LibraryOrganization& organization,
                                          const std::optional<QString>& parentId, const QString& name);
// The category renamed to `name` at its level.
std::optional<Problem> renameProblem(const LibraryOrganization& organization, const QString& categoryId,
                                     const QString& name);
// The category moved under the parent with its subtree; staying where it is breaks no rule.
std::optional<Problem> moveProblem(const LibraryOrganization& organization, const QString& categoryId,
                                   const std::optional<QString>& parentId);

}  // namespace category_rules
