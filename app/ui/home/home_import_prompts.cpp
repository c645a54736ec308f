#include "ui/home/home_import_prompts.h"

#include "ui/library/pack_import_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/message_bar_host.h"

QFuture<bool> HomeImportPrompts::confirm(const QString& title, const QString& message, const QString& action) {
    // Every question of an import only adds to the library ("Uvezi", "Uvezi kopiju"): Enter imports.
    return ::confirm(&page_, title, message, action, ConfirmAction::Adds);
}

QFuture<std::optional<PackImportOptions>> HomeImportPrompts::askPackTarget(const LibraryPack& pack,
                                                                           const LibraryOrganization& organization) {
    return packImportDialog(&page_, pack, organization);
}

void HomeImportPrompts::showMessage(const QString& text) { ::showMessage(&page_, text); }
