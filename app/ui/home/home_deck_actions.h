#pragma once

#include "data/async/async_task.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>

class HomeController;
class HomePages;
class LibraryRepository;

// The deck actions of the home screen's deck cards and the library's deck tiles that are not the
// editor's or the study page's: the preview of a deck (which may lead to studying it) and the copy
// of a deck.
class HomeDeckActions : public QObject {
    Q_OBJECT
public:
    // None of them is owned and all outlive the actions; `view` is the home page, which the preview
    // covers and whose message bars tell of the copy.
    HomeDeckActions(HomeController& controller, LibraryRepository& repository, HomePages& pages, QWidget& view,
                    QObject* parent = nullptr);

    // Opens the deck preview; when it asks to study, opens the study page with a finished run
    // restarted. Finishes after the pages have closed and the handed-over files were taken. Not a
    // guarded action, and without a reload when the preview is only closed.
    QFuture<void> previewDocument(const SkribDocument& deck);
    // Stores a copy of the deck, filed where the deck is, as a guarded action.
    QFuture<void> duplicateDocument(const SkribDocument& deck);

private:
    AsyncTask<void> duplicate(SkribDocument deck);

    HomeController& controller_;
    LibraryRepository& repository_;
    HomePages& pages_;
    QPointer<QWidget> view_;
};
