/*
 * Keeps the id of the level shown, checks it against the library when it is set and after each
 * finished reload, and emits changed only when it differs.
 */
#include "ui/library/library_location.h"

#include "data/library/library_state.h"

LibraryLocation::LibraryLocation(const LibraryState& library, QObject* parent) : QObject(parent), library_(library) {
    connect(&library_, &LibraryState::changed, this, &LibraryLocation::libraryChanged);
}

void LibraryLocation::set(const std::optional<QString>& categoryId) {
    const std::optional<QString> held =
        categoryId && library_.organization().category(categoryId) ? categoryId : std::nullopt;
    // Compared after the check, so an unknown id given at the top level emits nothing.
    if (held == categoryId_) return;
    categoryId_ = held;
    emit changed();
}

void LibraryLocation::setBeforeReload(const QString& categoryId) {
    if (categoryId_ == categoryId) return;
    // Stored unchecked, since the library does not hold it yet; libraryChanged checks it once
    // loading ends.
    categoryId_ = categoryId;
    emit changed();
}

bool LibraryLocation::up() {
    if (!categoryId_) return false;
    const auto category = library_.organization().category(categoryId_);
    set(category ? category->parentId() : std::nullopt);
    return true;
}

void LibraryLocation::libraryChanged() {
    // A failed load keeps the previous library, and the level with it.
    if (library_.loadError() || library_.isBusy()) return;
    if (categoryId_ && !library_.organization().category(categoryId_)) {
        categoryId_.reset();
        emit changed();
    }
}
