#pragma once

#include "domain/library_organization.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The library destination's view of the category tree, one level at a time, and the changes its
// category actions make. No widgets: the page shows what these give, the actions save what they make.

enum class CategorySort { Newest, Oldest, NameAsc, NameDesc };

// The result of the category dialog: a trimmed, non-empty name and the cover (or none).
struct CategoryDraft {
    QString name;
    SharedBytes thumbnail;
    std::optional<QString> thumbnailMime;
};

namespace library_level {

inline const QString kDuplicateHere = QStringLiteral("Kategorija s tim nazivom već postoji ovdje.");
inline const QString kDuplicateThere = QStringLiteral("Kategorija s tim nazivom već postoji tamo.");
inline const QString kCategoryMissing = QStringLiteral("Odabrana kategorija ne postoji.");
inline const QString kNameLength = QStringLiteral("Naziv kategorije mora imati 1–100 znakova.");

// The Croatian sort key: lower-cased, then č, ć, đ, š and ž spelt as "c~1", "c~2", "d~1", "s~1" and
// "z~1", so each sorts after its plain letter and before the next one.
QString nameKey(const QString& name);

// The children of a level sorted for the tiles: by the sort, then by name key, then by id.
QList<LibraryCategory> sortedCategories(const LibraryOrganization& organization, const std::optional<QString>& level,
                                        CategorySort sort);

// The decks filed directly at the level (the unfiled ones at the top level), in the list's order.
QList<SkribDocument> documentsAtLevel(const QList<SkribDocument>& documents, const LibraryOrganization& organization,
                                      const std::optional<QString>& level);

// Decks filed in the category or below it.
qsizetype setCount(const LibraryOrganization& organization, const QString& categoryId);

// From the area down to the category; stops at a missing parent or a cycle.
QList<LibraryCategory> categoryPath(const LibraryOrganization& organization, const std::optional<QString>& categoryId);

// "Novo područje", "Nova tema" or "Nova podtema" for the level.
QString newCategoryLabel(const LibraryOrganization& organization, const std::optional<QString>& level);

// The tree as rows with depths, leaving out the excluded categories with everything below them.
QList<FlatCategory> flattenedCategories(const LibraryOrganization& organization, const QSet<QString>& excluded = {});

// ---- Changes: each checks the tree's rules (category_rules) against the tree it is given (read from
// the store just before) and raises a FormatError with this page's sentence for the first one broken ----

// FormatError kDuplicateHere when the level has the name.
LibraryOrganization withNewCategory(LibraryOrganization organization, const std::optional<QString>& parentId,
                                    const CategoryDraft& draft);
LibraryOrganization withRenamedCategory(LibraryOrganization organization, const QString& categoryId,
                                        const CategoryDraft& draft);
// FormatError kDuplicateThere on a clash; a parent inside the category's own subtree is refused.
LibraryOrganization withMovedCategory(LibraryOrganization organization, const QString& categoryId,
                                      const std::optional<QString>& parentId);
// The category and its subtree gone; their decks unfiled.
LibraryOrganization withoutCategory(LibraryOrganization organization, const QString& categoryId);

}  // namespace library_level
