#pragma once

#include "domain/document_categories.h"
#include "domain/library_category.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A category with its depth in the tree, as a one-column list shows it.
struct FlatCategory {
    LibraryCategory category;
    int depth = 0;
};

// The library's category tree and the filing of decks into it. The holder may change both fields
// and then saves the organization through the store.
struct LibraryOrganization {
    QList<LibraryCategory> categories;      // stored order; siblings are ordered by children()
    DocumentCategories documentCategories;  // a deck without an entry is unfiled

    static constexpr qsizetype kMaxCategories = 500;
    static constexpr qsizetype kMaxNameLength = 100;

    // Categories whose parent is `parentId` (none: the areas), by sortOrder, then name in code-unit order.
    QList<LibraryCategory> children(const std::optional<QString>& parentId) const;
    // The id and the ids of all its descendants.
    QSet<QString> subtree(const QString& id) const;
    // The first category with that id.
    std::optional<LibraryCategory> category(const std::optional<QString>& id) const;
    // Number of ancestors (0 for an area or an unknown id); ends on organizations that are not valid.
    int depth(const QString& id) const;
    // Depth-first pre-order from the areas, each category followed by its children.
    QList<FlatCategory> flattened() const;

    // FormatError with the first failing rule's sentence.
    void validate() const;

    // The index object, without validating.
    Json toJson() const;
    // Validated compact UTF-8 JSON of the index file.
    QByteArray encode() const;
    // A validated organization from the index object (also embedded in packs and the import journal).
    static LibraryOrganization fromJson(const JsonValue& json);
    static LibraryOrganization fromJson(const Json& json);
    static LibraryOrganization decode(const QByteArray& utf8);

    // An organization rebuilt from the decks' category texts, `decks` in listing order (newest first):
    // one area per distinct text ignoring letter case, named after its first deck, each deck filed in it.
    static LibraryOrganization rebuild(const QList<SkribDocument>& decks);

    bool operator==(const LibraryOrganization&) const = default;
};
