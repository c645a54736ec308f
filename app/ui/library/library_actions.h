#pragma once

#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>
#include <QString>

class Home;

// The library destination's actions on categories and decks. Each asks what it must first (a
// dialog, a question) and then changes the library as one guarded action of the home screen, which
// reports failures and reloads afterwards. Changes of the tree read the tree from the store inside
// that action and check it again there, so a filing written meanwhile is kept.
class LibraryActions : public QObject {
    Q_OBJECT
public:
    explicit LibraryActions(Home& home, QObject* parent = nullptr);

    // ---- Categories ----
    void createCategory();
    void renameCategory(const QString& categoryId);
    void moveCategory(const QString& categoryId);
    void deleteCategory(const QString& categoryId);
    // "Podijeli područje / temu": the decks to pack, then a pack file saved or shared.
    void shareCategory(const QString& categoryId);

    // ---- Decks ----
    void resetDocumentProgress(const SkribDocument& deck);
    void moveDocument(const SkribDocument& deck);
    void shareDocument(const SkribDocument& deck);
    void exportDocument(const SkribDocument& deck);
    void deleteDocument(const SkribDocument& deck);

private:
    Home& home_;
};
