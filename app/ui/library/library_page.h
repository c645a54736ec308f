#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "ui/library/library_level.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AxolMascot;
class DeckActions;
class DeckTile;
class DocumentTransfer;
class HandedOverFiles;
class LibraryActions;
class LibraryPromptDialogs;
class LibraryLocation;
class LibraryPages;
class LibraryRepository;
class LibraryState;
class QVBoxLayout;
class WindowsIntegration;

// The library destination: one level of the category tree with its path, its categories and the
// decks filed at it, and the buttons that add to it. Redrawn from the library's state and the level
// shown while it is shown; a hidden page only notes that it is out of date and catches up when it
// is shown again.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    // What the page works with; none of it is owned, all of it outlives the page.
    struct Context {
        LibraryState& library;
        LibraryLocation& location;
        HandedOverFiles& handedOver;
        LibraryRepository& repository;
        DocumentTransfer& transfer;
        WindowsIntegration& integration;
        LibraryPages& pages;
        QWidget& home;  // the home page: the dialogs and message bars show over it, the deck preview covers it
    };

    // The mascot is the destination's, placed under the path row.
    LibraryPage(const Context& context, AxolMascot* mascot, QWidget* parent = nullptr);
    ~LibraryPage() override;

    void setCategorySort(CategorySort sort);
    LibraryActions& actions() const { return *actions_; }
    DeckActions& deckActions() const { return *deckActions_; }

    // How often the page was drawn again and how many deck tiles it made, for tests.
    int rebuildCount() const { return rebuilds_; }
    int deckTilesMade() const { return tilesMade_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A deck tile with what it was made from: kept by the next rebuild while both are the same.
    struct KeptTile {
        SkribDocument deck;
        std::optional<StudySession> session;
        QPointer<DeckTile> tile;
    };

    void scheduleRebuild();
    void rebuild();
    QWidget* pathRow();
    QWidget* body();

    LibraryState& library_;
    LibraryLocation& location_;
    LibraryPages& pages_;
    std::unique_ptr<LibraryPromptDialogs> prompts_;
    LibraryActions* actions_;
    DeckActions* deckActions_;
    CategorySort sort_ = CategorySort::Newest;
    QVBoxLayout* column_;
    QWidget* path_ = nullptr;
    QWidget* body_ = nullptr;
    bool rebuildPending_ = false;
    bool stale_ = false;
    QHash<QString, KeptTile> tiles_;  // by deck id, the tiles of the body shown
    int rebuilds_ = 0;
    int tilesMade_ = 0;
};
