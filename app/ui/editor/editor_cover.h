#pragma once

#include "data/async/async_task.h"
#include "ui/editor/editor_prompts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DocumentTransfer;
class EditorController;

// The deck's cover in the editor: a picture picked from a file, from the cards or from the web,
// cropped before the working copy takes it, or removed.
class EditorCover : public QObject {
    Q_OBJECT
public:
    EditorCover(EditorController& editor, DocumentTransfer& transfer, EditorPrompts& prompts);

    void remove();
    QFuture<void> pickFromFile();
    AsyncTask<void> pickFromCard();
    AsyncTask<void> pickFromWeb();
    // The pictures on the cards, in card order, question first.
    QList<CardImage> cardImages() const;

private:
    void store(const std::optional<CardSide>& cropped);
    AsyncTask<void> crop(CardSide picture);
    AsyncTask<void> fromFile();
    AsyncTask<void> fromWeb(QString address);

    EditorController& editor_;
    DocumentTransfer& transfer_;
    EditorPrompts& prompts_;
};
