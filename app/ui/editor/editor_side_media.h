#pragma once

#include "data/async/async_task.h"
#include "domain/skrib_document.h"
#include "ui/editor/editor_prompts.h"

#include <QObject>

class DocumentTransfer;
class EditorController;

// The pictures and clips of the cards' sides in the editor: picked from a file (a picture through
// the crop dialog, a clip through the trim dialog), recorded, or trimmed again. A side whose card
// was removed meanwhile takes nothing.
class EditorSideMedia : public QObject {
    Q_OBJECT
public:
    EditorSideMedia(EditorController& editor, DocumentTransfer& transfer, EditorPrompts& prompts);

    // A failure ends the editor's busy state and is shown.
    QFuture<void> pickImage(const SkribCard* card, bool answer);
    QFuture<void> pickAudio(const SkribCard* card, bool answer);
    AsyncTask<void> record(const SkribCard* card, bool answer);
    AsyncTask<void> editAudio(const SkribCard* card, bool answer);

private:
    QFuture<void> pick(const SkribCard* card, bool answer, bool picture);
    AsyncTask<void> pickAndRefine(std::weak_ptr<const SkribCard> card, bool answer, bool picture);
    // The card at `card`, kept only as long as the deck holds it.
    std::weak_ptr<const SkribCard> track(const SkribCard* card) const;
    void store(const std::weak_ptr<const SkribCard>& card, bool answer, const std::optional<CardSide>& media,
               bool image);

    EditorController& editor_;
    DocumentTransfer& transfer_;
    EditorPrompts& prompts_;
};
