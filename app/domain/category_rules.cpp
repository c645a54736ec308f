/*
 * Checks a planned change of the category tree and returns the first broken rule, or none; nothing
 * here alters the tree. The check for a new category and the one for a rename share nameProblem(),
 * while a move keeps its name and tests only for duplicates. An empty parent id stands for the top
 * level throughout.
 */
#include "domain/category_rules.h"

#include "domain/text.h"

#include <algorithm>

namespace category_rules {

namespace {

// The order decides which problem is reported. Length is measured after trimming, so spaces around
// a name do not count towards the limit.
std::optional<Problem> nameProblem(const LibraryOrganization& organization, const QString& name,
                                   const std::optional<QString>& parentId, const std::optional<QString>& exceptId) {
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty()) return Problem::BlankName;
    if (trimmed.size() > LibraryOrganization::kMaxNameLength) return Problem::NameTooLong;
    if (duplicateName(organization, trimmed, parentId, exceptId)) return Problem::DuplicateName;
    return std::nullopt;
}

}  // namespace

// Starts from the first entry rather than 0, so negative orders work too: -5 and -2 give -1. Gaps
// are not filled: 3 and 7 give 8.
qint64 nextSortOrder(const LibraryOrganization& organization, const std::optional<QString>& parentId) {
    const QList<LibraryCategory> level = organization.children(parentId);
    if (level.isEmpty()) return 0;
    qint64 largest = level.constFirst().sortOrder();
    for (const LibraryCategory& c : level) largest = std::max(largest, c.sortOrder());
    return largest + 1;
}

bool duplicateName(const LibraryOrganization& organization, const QString& name, const std::optional<QString>& parentId,
                   const std::optional<QString>& exceptId) {
    const QString lower = text::trim(name).toLower();
    // An empty `exceptId` equals no id, so then no category is skipped.
    return std::any_of(organization.categories.cbegin(), organization.categories.cend(), [&](const LibraryCategory& c) {
        return c.id() != exceptId && c.parentId() == parentId && text::trim(c.name()).toLower() == lower;
    });
}

std::optional<Problem> newCategoryProblem(const LibraryOrganization& organization,
                                          const std::optional<QString>& parentId, const QString& name) {
    if (parentId && !organization.category(parentId)) return Problem::ParentMissing;
    return nameProblem(organization, name, parentId, std::nullopt);
}

// The category's own id is excepted, so changing only letter case, "ana" to "Ana", is allowed.
std::optional<Problem> renameProblem(const LibraryOrganization& organization, const QString& categoryId,
                                     const QString& name) {
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) return Problem::CategoryMissing;
    return nameProblem(organization, name, category->parentId(), categoryId);
}

std::optional<Problem> moveProblem(const LibraryOrganization& organization, const QString& categoryId,
                                   const std::optional<QString>& parentId) {
    const std::optional<LibraryCategory> category = organization.category(categoryId);
    if (!category) return Problem::CategoryMissing;
    if (parentId && !organization.category(parentId)) return Problem::ParentMissing;
    // Without this test a category could become its own ancestor, and the tree would contain a
    // loop.
    if (parentId && organization.subtree(categoryId).contains(*parentId)) return Problem::ParentInside;
    if (category->parentId() == parentId) return std::nullopt;
    if (duplicateName(organization, category->name(), parentId, categoryId)) return Problem::DuplicateName;
    return std::nullopt;
}

}  // namespace category_rules
