#pragma once

#include "domain/library_organization.h"
#include "domain/library_pack.h"
#include "domain/skrib_document.h"

#include <QList>
#include <QString>

#include <optional>

// Where a pack goes: merged into an existing area, or into a new area of the given name.
struct PackImportOptions {
    std::optional<QString> areaId;  // none for a new area
    QString areaName;               // the new area's name; used only when areaId is none
};

// The complete result of importing a pack, computed before anything is written: the library's
// whole organization afterwards and the decks to write, every category and deck under a fresh id
// and every name made unique among its new siblings.
struct PackImportPlan {
    LibraryOrganization organization;
    QList<SkribDocument> documents;
    QString rootCategoryId;  // the library category the pack's root became

    // Pure: `organization` and `documents` are the library's current ones.
    static PackImportPlan create(const LibraryPack& pack, const LibraryOrganization& organization,
                                 const QList<SkribDocument>& documents, const PackImportOptions& options);
};
