#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QList>
#include <QSet>
#include <QString>

// One category subtree of the library with the decks filed in it: what an area pack file carries.
// The root is the pack's only category without a parent.
struct LibraryPack {
    QString rootId;
    LibraryOrganization organization;  // the subtree only, and the filing of the pack's decks
    QList<SkribDocument> documents;    // in pack order

    static constexpr qsizetype kMaxDocuments = 100;

    // The root category; raises the hierarchy sentence when the pack has none.
    LibraryCategory root() const;
    // Names of the category and its ancestors from the top down, joined by " › "; empty for an unknown id.
    QString path(const QString& categoryId) const;
    qsizetype cardCount() const;

    // FormatError with the first failing rule's sentence.
    void validate() const;

    // The subtree of `rootId` with the selected decks, which must all be filed in it. The root
    // becomes the pack's only area; decks are deep copies with their ids and times.
    static LibraryPack select(const LibraryOrganization& organization, const QList<SkribDocument>& documents,
                              const QString& rootId, const QSet<QString>& selectedIds);
};
