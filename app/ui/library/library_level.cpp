/*
 * Works out what one level of the category tree shows and builds the changed tree for each
 * category edit. The queries only read the organization, while the with... functions take it by
 * value, edit that copy and return it, so the caller's tree stays as it was even when an edit
 * throws. Adding, renaming and moving first pass the answer of category_rules to refuse, which
 * raises the sentence for a broken rule before anything is changed. Sorting and walking the tree
 * rest on ids and name keys, so equal names and parent cycles still give a definite result.
 */
#include "ui/library/library_level.h"

#include "domain/category_rules.h"
#include "domain/format_error.h"

#include <functional>

#include <algorithm>

namespace library_level {

QString nameKey(const QString& name) {
    QString key = name.toLower();
    // Lower-casing has already happened, so the small letters are enough here. "~" has a higher
    // code than "z", which puts "čaj" (c~1aj) after "cvijet" and before "dan".
    key.replace(QStringLiteral("č"), QStringLiteral("c~1"));
    key.replace(QStringLiteral("ć"), QStringLiteral("c~2"));
    key.replace(QStringLiteral("đ"), QStringLiteral("d~1"));
    key.replace(QStringLiteral("š"), QStringLiteral("s~1"));
    key.replace(QStringLiteral("ž"), QStringLiteral("z~1"));
    return key;
}

namespace {

// Plain code unit order, not the locale's: the keys of nameKey depend on "~" coming after the
// letters.
int compareUnits(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive); }

template <typename T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The reference points into the organization's own list, so assigning to it replaces the entry in
// place; it must not be used after the list grows or shrinks.
LibraryCategory& categoryIn(LibraryOrganization& organization, const QString& id) {
    for (LibraryCategory& c : organization.categories)
        if (c.id() == id) return c;
    throw FormatError(kCategoryMissing);
}

// Raises the sentence for a broken rule; `duplicate` is the one for a name taken at the level.
void refuse(const std::optional<category_rules::Problem>& problem, const QString& duplicate) {
    if (!problem) return;
    switch (*problem) {
    case category_rules::Problem::BlankName:
    case category_rules::Problem::NameTooLong: throw FormatError(kNameLength);
    case category_rules::Problem::DuplicateName: throw FormatError(duplicate);
    // A move into the category's own subtree shares the sentence for a missing category.
    case category_rules::Problem::CategoryMissing:
    case category_rules::Problem::ParentMissing:
    case category_rules::Problem::ParentInside: throw FormatError(kCategoryMissing);
    }
}

}  // namespace

QList<LibraryCategory> sortedCategories(const LibraryOrganization& organization, const std::optional<QString>& level,
                                        CategorySort sort) {
    QList<LibraryCategory> list = organization.children(level);
    std::stable_sort(list.begin(), list.end(), [sort](const LibraryCategory& a, const LibraryCategory& b) {
        const QString ka = nameKey(a.name());
        const QString kb = nameKey(b.name());
        int order = 0;
        switch (sort) {
        case CategorySort::NameAsc: order = compareUnits(ka, kb); break;
        // Descending orders swap the arguments instead of negating the result.
        case CategorySort::NameDesc: order = compareUnits(kb, ka); break;
        case CategorySort::Oldest: order = compareValues(a.createdAt(), b.createdAt()); break;
        case CategorySort::Newest: order = compareValues(b.createdAt(), a.createdAt()); break;
        }
        // Ties fall back to ascending names under every sort: two categories created at the same
        // moment read A to Ž even with Newest. The id then separates equal names.
        if (order == 0) order = compareUnits(ka, kb);
        if (order == 0) order = compareUnits(a.id(), b.id());
        return order < 0;
    });
    return list;
}

QList<SkribDocument> documentsAtLevel(const QList<SkribDocument>& documents, const LibraryOrganization& organization,
                                      const std::optional<QString>& level) {
    QList<SkribDocument> list;
    for (const SkribDocument& d : documents)
        if (organization.documentCategories.value(d.id) == level) list.append(d);
    return list;
}

qsizetype setCount(const LibraryOrganization& organization, const QString& categoryId) {
    const QSet<QString> subtree = organization.subtree(categoryId);
    qsizetype n = 0;
    // Counts the filing entries, not the loaded documents, so no document list is needed.
    for (const auto& [document, category] : organization.documentCategories.entries())
        if (subtree.contains(category)) ++n;
    return n;
}

QList<LibraryCategory> categoryPath(const LibraryOrganization& organization, const std::optional<QString>& categoryId) {
    QList<LibraryCategory> path;
    QSet<QString> seen;
    std::optional<QString> id = categoryId;
    // With a and b as each other's parent, starting at a gives b, a and then stops, because a has
    // been seen.
    while (id && !seen.contains(*id)) {
        seen.insert(*id);
        const std::optional<LibraryCategory> category = organization.category(id);
        if (!category) break;
        path.prepend(*category);
        id = category->parentId();
    }
    return path;
}

QString newCategoryLabel(const LibraryOrganization& organization, const std::optional<QString>& level) {
    // The label follows the new category's depth: none gives an area, a level of depth 0 a topic,
    // anything deeper a subtopic.
    if (!level) return QStringLiteral("Novo područje");
    return organization.depth(*level) == 0 ? QStringLiteral("Nova tema") : QStringLiteral("Nova podtema");
}

QList<FlatCategory> flattenedCategories(const LibraryOrganization& organization, const QSet<QString>& excluded) {
    QList<FlatCategory> rows;
    // Depth first, each category followed at once by its own subtree; a cycle cannot recur.
    QSet<QString> visited;
    std::function<void(const std::optional<QString>&, int)> walk = [&](const std::optional<QString>& parent,
                                                                       int depth) {
        for (const LibraryCategory& c : organization.children(parent)) {
            // Skipping before the recursive call is what drops everything below an excluded
            // category too.
            if (excluded.contains(c.id()) || visited.contains(c.id())) continue;
            visited.insert(c.id());
            rows.append({c, depth});
            walk(c.id(), depth + 1);
        }
    };
    walk(std::nullopt, 0);
    return rows;
}

LibraryOrganization withNewCategory(LibraryOrganization organization, const std::optional<QString>& parentId,
                                    const CategoryDraft& draft) {
    refuse(category_rules::newCategoryProblem(organization, parentId, draft.name), kDuplicateHere);
    LibraryCategory::Fields fields;
    fields.parentId = parentId;
    fields.thumbnail = draft.thumbnail;
    // A type is stored only together with an image.
    fields.thumbnailMime = draft.thumbnail.isNull() ? std::nullopt : draft.thumbnailMime;
    // Taken before the append, so the new category does not count among its own siblings.
    const qint64 sortOrder = category_rules::nextSortOrder(organization, parentId);
    organization.categories.append(LibraryCategory(draft.name, sortOrder, fields));
    return organization;
}

LibraryOrganization withRenamedCategory(LibraryOrganization organization, const QString& categoryId,
                                        const CategoryDraft& draft) {
    refuse(category_rules::renameProblem(organization, categoryId, draft.name), kDuplicateHere);
    LibraryCategory& category = categoryIn(organization, categoryId);
    LibraryCategory::Changes changes;
    changes.name = draft.name;
    // A draft without a cover removes the present one; to keep it, the caller has to put it in the
    // draft.
    if (!draft.thumbnail.isNull()) {
        changes.thumbnail = draft.thumbnail;
        changes.thumbnailMime = draft.thumbnailMime;
    } else {
        changes.clearThumbnail = true;
    }
    category = category.copyWith(changes);
    return organization;
}

LibraryOrganization withMovedCategory(LibraryOrganization organization, const QString& categoryId,
                                      const std::optional<QString>& parentId) {
    refuse(category_rules::moveProblem(organization, categoryId, parentId), kDuplicateThere);
    const LibraryCategory category = categoryIn(organization, categoryId);
    // Moving to the present parent changes nothing, so the category keeps its sort order.
    if (category.parentId() == parentId) return organization;
    LibraryCategory::Changes changes;
    changes.sortOrder = category_rules::nextSortOrder(organization, parentId);
    // The top level has no parent id to set, so it is asked for with a flag of its own.
    if (parentId) changes.parentId = parentId;
    else changes.clearParent = true;
    categoryIn(organization, categoryId) = category.copyWith(changes);
    return organization;
}

LibraryOrganization withoutCategory(LibraryOrganization organization, const QString& categoryId) {
    // Collected before the removal, while the parent links that define the subtree are still
    // there; the decks below need the same set.
    const QSet<QString> subtree = organization.subtree(categoryId);
    organization.categories.removeIf([&](const LibraryCategory& c) { return subtree.contains(c.id()); });
    for (const auto& [document, category] : organization.documentCategories.entries())
        if (subtree.contains(category)) organization.documentCategories.remove(document);
    return organization;
}

}  // namespace library_level
