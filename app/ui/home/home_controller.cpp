/*
 * Holds the destination shown and passes library levels on to the shared location, whose changes
 * it relays as stateChanged. A request to scroll the library to its start follows stateChanged, so
 * the view has heard of the new destination first.
 */
#include "ui/home/home_controller.h"

#include "data/library/library_state.h"
#include "ui/library/library_location.h"

HomeController::HomeController(const LibraryState& library, LibraryLocation& location, QObject* parent)
    : QObject(parent), library_(library), location_(location) {
    connect(&location_, &LibraryLocation::changed, this, &HomeController::stateChanged);
}

void HomeController::select(Destination destination) {
    // Set before the location is touched: a change signal from there is relayed as stateChanged,
    // and its listeners must already read the new destination.
    destination_ = destination;
    if (destination == Destination::Library) location_.set(std::nullopt);
    emit stateChanged();
    if (destination == Destination::Library) emit libraryStartRequested();
}

void HomeController::selectIndex(int index) {
    if (index >= 0 && index < destinationCount) select(Destination(index));
}

const std::optional<QString>& HomeController::currentCategoryId() const { return location_.categoryId(); }

void HomeController::setCurrentCategory(const std::optional<QString>& categoryId) { location_.set(categoryId); }

std::optional<QString> HomeController::shownCategoryId() const {
    return destination_ == Destination::Library ? location_.categoryId() : std::nullopt;
}

void HomeController::openLibraryAt(const std::optional<QString>& categoryId, bool fromStart) {
    destination_ = Destination::Library;
    location_.set(categoryId);
    emit stateChanged();
    if (fromStart) emit libraryStartRequested();
}

void HomeController::openLibraryAfterReload(const QString& categoryId) {
    destination_ = Destination::Library;
    location_.setBeforeReload(categoryId);
    emit stateChanged();
    emit libraryStartRequested();
}

void HomeController::leaveLibraryLevel() {
    if (!location_.up()) select(Destination::Home);
}

bool HomeController::back() {
    // True swallows the action, so the platform does not act on it during a load. When idle, a
    // category directly under the top level takes three calls: top level, home destination, then
    // false.
    if (library_.isBusy()) return true;
    if (destination_ == Destination::Home) return false;
    if (destination_ == Destination::Library) leaveLibraryLevel();
    else select(Destination::Home);
    return true;
}
