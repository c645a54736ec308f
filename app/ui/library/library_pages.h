#pragma once

#include "domain/skrib_document.h"

#include <QFuture>
#include <QString>

#include <optional>

// The pages and the import that the screen holding the library (the home page) opens for the
// library's screens and deck actions.
class LibraryPages {
public:
    virtual ~LibraryPages() = default;

    // The editor on a deck, or on a new deck.
    virtual void edit(std::optional<SkribDocument> deck = std::nullopt) = 0;
    // The study page; restartCompleted starts a finished run again.
    virtual void study(const SkribDocument& deck, bool restartCompleted = false) = 0;
    // Imports a deck from `path`, or from a file the user picks, as a guarded action.
    virtual QFuture<void> import(std::optional<QString> path = std::nullopt) = 0;
};
