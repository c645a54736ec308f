#pragma once

#include "ui/home/destination.h"

#include <QObject>
#include <QString>

#include <optional>

class LibraryLocation;
class LibraryState;

// The home screen's navigation without its widgets: the destination shown and, through the library
// location, the level the library destination shows. The library itself is the LibraryState's; the
// view listens to stateChanged and shows what it finds.
//
// All of it runs on the UI thread.
class HomeController : public QObject {
    Q_OBJECT
public:
    // Neither is owned; both outlive the controller.
    HomeController(const LibraryState& library, LibraryLocation& location, QObject* parent = nullptr);

    Destination destination() const { return destination_; }
    // Shows a destination; the library opens at its top level, scrolled to its start.
    void select(Destination destination);
    // The same for a navigation entry's number; an unknown one does nothing.
    void selectIndex(int index);

    // The library destination's level: a category, or none for its top level.
    const std::optional<QString>& currentCategoryId() const;
    // A category that the library does not hold means the top level.
    void setCurrentCategory(const std::optional<QString>& categoryId);
    // The level at which a new deck is filed: the level shown while the library destination is.
    std::optional<QString> shownCategoryId() const;
    // Shows the library destination at a category's level (as setCurrentCategory takes it);
    // fromStart asks the view to scroll the library page to its start.
    void openLibraryAt(const std::optional<QString>& categoryId, bool fromStart);
    // The same for a category that only the coming reload brings (a pack just imported); when that
    // reload does not find it, the top level.
    void openLibraryAfterReload(const QString& categoryId);
    // One library level up; from the top level to the home destination.
    void leaveLibraryLevel();
    // The back action: false when it goes on to the platform (the home destination while idle).
    // While the library is busy it does nothing.
    bool back();

signals:
    // After every change of the destination or the library level.
    void stateChanged();
    // The view scrolls the library page to its start after the next frame, when the library is
    // still shown at the level it shows now.
    void libraryStartRequested();

private:
    const LibraryState& library_;
    LibraryLocation& location_;
    Destination destination_ = Destination::Home;
};
