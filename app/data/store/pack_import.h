#pragma once

#include "domain/library_organization.h"
#include "domain/pack_import_plan.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// The library store's steps that a pack import is made of. Every one runs inside a single operation
// of the store, on its worker.
struct PackImportSteps {
    QString journalFile;                                  // ".pack_import.json" in the library folder
    QString organizationFile;                             // "library_index.json"
    std::function<QString(const QString&)> documentFile;  // a deck's file; checks the id
    std::function<QList<SkribDocument>()> listDocuments;  // clears the notices and runs the recovery
    std::function<LibraryOrganization()> loadOrganization;
    std::function<void(const SkribDocument&)> saveDocument;  // validated and written to its file
    std::function<void(const LibraryOrganization&)> storeOrganization;
    std::function<void(const QString&)> addWarning;
    std::function<UtcTime()> clock;
    std::atomic<bool>* active = nullptr;  // the store's packImportActive
};

// Writes the plan's decks and organization under the journal. When a write fails the import is
// rolled back at once and the write's failure raised (the rollback's own failure instead, when it
// fails too). A failure before the journal is written leaves nothing to roll back.
void runPackImport(const PackImportSteps& steps, const PackImportPlan& plan);

// Rolls back an import that a journal shows was cut off; does nothing while an import is active or
// when there is no journal. A journal that cannot be used is moved aside under another name with a
// notice and nothing is deleted, so the library still loads.
void recoverPackImport(const PackImportSteps& steps);
