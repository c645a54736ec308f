#pragma once

#include "data/async/async_task.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

class DocumentTransfer;
class LibraryLocation;
class LibraryPrompts;
class LibraryRepository;
class LibraryState;

// The library destination's actions on categories and decks, without widgets. Each asks what it
// must first (through the prompts) and then changes the library as one guarded action, which
// reports failures and reloads afterwards. Changes of the tree read the tree from the store inside
// that action and check it again there, so a filing written meanwhile is kept.
class LibraryActions : public QObject {
    Q_OBJECT
public:
    // None of them is owned and all outlive the actions; location gives the level at which a new
    // category is made.
    LibraryActions(LibraryState& library, const LibraryLocation& location, LibraryRepository& repository,
                   DocumentTransfer& transfer, LibraryPrompts& prompts, QObject* parent = nullptr);

    // Each ends once its questions have been answered and its change (if any) has run; a refused
    // or cancelled action ends at once.

    // ---- Categories ----
    AsyncTask<void> createCategory();
    AsyncTask<void> renameCategory(QString categoryId);
    AsyncTask<void> moveCategory(QString categoryId);
    AsyncTask<void> deleteCategory(QString categoryId);
    // "Podijeli područje / temu": the decks to pack, then a pack file saved or shared.
    QFuture<void> shareCategory(const QString& categoryId);

    // ---- Decks ----
    QFuture<void> resetDocumentProgress(const SkribDocument& deck);
    AsyncTask<void> moveDocument(SkribDocument deck);
    QFuture<void> shareDocument(const SkribDocument& deck);
    QFuture<void> exportDocument(const SkribDocument& deck);
    AsyncTask<void> deleteDocument(SkribDocument deck);

private:
    AsyncTask<void> share(QString categoryId);
    AsyncTask<void> restartProgress(SkribDocument deck);
    AsyncTask<void> writeDocumentFile(SkribDocument deck);
    // Runs a change of the stored tree as a guarded action.
    QFuture<void> changeTree(std::function<LibraryOrganization(LibraryOrganization)> change);

    LibraryState& library_;
    const LibraryLocation& location_;
    LibraryRepository& repository_;
    DocumentTransfer& transfer_;
    LibraryPrompts& prompts_;
};
