#pragma once

#include "domain/library_organization.h"
#include "domain/library_pack.h"
#include "domain/pack_import_plan.h"

#include <QFuture>
#include <QString>

#include <optional>

// The questions and notices the import of a file needs from the screen. The home page answers them
// with its dialogs and message bars; a question's future gives false (or none) when its dialog was
// cancelled or went away.
class ImportPrompts {
public:
    virtual ~ImportPrompts() = default;

    virtual QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) = 0;
    // Where an area pack goes: a new area or one of the library's areas.
    virtual QFuture<std::optional<PackImportOptions>> askPackTarget(const LibraryPack& pack,
                                                                    const LibraryOrganization& organization) = 0;
    virtual void showMessage(const QString& text) = 0;
};
