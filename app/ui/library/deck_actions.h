#pragma once

#include "data/async/async_task.h"
#include "domain/skrib_document.h"
#include "ui/shell/dialog_answer.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>

class HandedOverFiles;
class LibraryPages;
class LibraryRepository;
class LibraryState;

// The deck actions of the home screen's deck cards and the library's deck tiles that are not the
// editor's or the study page's: the preview of a deck (which may lead to studying it) and the copy
// of a deck.
class DeckActions : public QObject {
    Q_OBJECT
public:
    // None of them is owned and all outlive the actions; `view` is the page that shows the library,
    // which the preview covers and whose message bars tell of the copy.
    DeckActions(LibraryState& library, HandedOverFiles& handedOver, LibraryRepository& repository, LibraryPages& pages,
                QWidget& view, QObject* parent = nullptr);

    // Opens the deck preview; when it asks to study, opens the study page with a finished run
    // restarted. Finishes after the pages have closed and the handed-over files were taken. Not a
    // guarded action, and without a reload when the preview is only closed.
    QFuture<void> previewDocument(const SkribDocument& deck);
    // Stores a copy of the deck, filed where the deck is, as a guarded action.
    QFuture<void> duplicateDocument(const SkribDocument& deck);

private:
    AsyncTask<void> preview(SkribDocument deck);
    // Opens the study page on a deck, restarted when finished, and gives `ended` once it has
    // closed (at once when the view is not shown).
    void studyUntilClosed(const SkribDocument& deck, const DialogAnswer<bool>& ended);
    AsyncTask<void> duplicate(SkribDocument deck);

    LibraryState& library_;
    HandedOverFiles& handedOver_;
    LibraryRepository& repository_;
    LibraryPages& pages_;
    QPointer<QWidget> view_;
};
