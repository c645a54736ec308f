#pragma once

#include "domain/skrib_document.h"

#include <QFuture>
#include <QObject>

class Home;

// The deck actions of the home screen's deck cards that are not the editor's or the study page's:
// the preview of a deck (which may lead to studying it) and the copy of a deck.
class HomeDeckActions : public QObject {
    Q_OBJECT
public:
    explicit HomeDeckActions(Home& home);

    // Opens the deck preview; when it asks to study, opens the study page with a finished run
    // restarted. Finishes after the pages have closed and the handed-over files were taken. Not a
    // guarded action, and without a reload when the preview is only closed.
    QFuture<void> previewDocument(const SkribDocument& deck);
    // Stores a copy of the deck, filed where the deck is, as a guarded action.
    QFuture<void> duplicateDocument(const SkribDocument& deck);

private:
    Home& home_;
};
