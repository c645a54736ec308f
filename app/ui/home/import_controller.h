#pragma once

#include "data/async/async_task.h"
#include "domain/library_pack.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class DocumentTransfer;
class HandedOverFiles;
class HomeController;
class ImportPrompts;
class LibraryRepository;
class LibraryState;

// The import of one file into the library, without widgets: reads a deck or an area pack (from a
// path handed over by the host, or from a file the user picks), asks what it must through the
// prompts, writes it to the store and shows the library where it landed. It imports the
// handed-over files for as long as it lives.
class ImportController : public QObject {
    Q_OBJECT
public:
    // None of them is owned; all outlive the controller.
    ImportController(HomeController& home, LibraryState& library, HandedOverFiles& handedOver,
                     LibraryRepository& repository, DocumentTransfer& transfer, ImportPrompts& prompts,
                     QObject* parent = nullptr);
    ~ImportController() override;

    // Imports from `path`, or from a file the user picks, as a guarded action of the home screen.
    QFuture<void> import(std::optional<QString> path = std::nullopt);

private:
    // The import itself, inside a guarded action.
    AsyncTask<void> run(std::optional<QString> path);
    // A deck from a path is confirmed first; a picked one was chosen just now. A deck the library
    // holds already comes in as a separate copy, when the user wants one.
    AsyncTask<void> importDeck(SkribDocument deck, bool fromPath);
    // The pack's dialog is its only confirmation; closing it imports nothing.
    AsyncTask<void> importPack(LibraryPack pack);

    HomeController& home_;
    LibraryState& library_;
    HandedOverFiles& handedOver_;
    LibraryRepository& repository_;
    DocumentTransfer& transfer_;
    ImportPrompts& prompts_;
};
