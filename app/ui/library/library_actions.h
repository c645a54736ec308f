#pragma once

#include "data/async/async_task.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

class DocumentTransfer;
class HomeController;
class LibraryRepository;
class QWidget;
class WindowsIntegration;

// The library destination's actions on categories and decks. Each asks what it must first (a
// dialog, a question) and then changes the library as one guarded action of the home controller,
// which reports failures and reloads afterwards. Changes of the tree read the tree from the store inside
// that action and check it again there, so a filing written meanwhile is kept.
class LibraryActions : public QObject {
    Q_OBJECT
public:
    // None of them is owned and all outlive the actions; the dialogs and notices show over `view`.
    LibraryActions(HomeController& controller, LibraryRepository& repository, DocumentTransfer& transfer,
                   WindowsIntegration& integration, QWidget& view, QObject* parent = nullptr);

    // Each ends once its dialogs have closed and its change (if any) has run; a refused or cancelled
    // action ends at once.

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

    HomeController& controller_;
    LibraryRepository& repository_;
    DocumentTransfer& transfer_;
    WindowsIntegration& integration_;
    QWidget& view_;
};
