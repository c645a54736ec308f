#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// A picture already on the cards, offered as a cover.
struct CardImage {
    SharedBytes image;
    QString mime;
    QString label;  // "Kartica 2 · odgovor"
};

// What the new-category dialog gives: the typed name and the chosen parent (none for an area).
struct NewCategoryAnswer {
    QString name;
    std::optional<QString> parentId;
};

// The questions and dialogs the editor's operations need from the screen. The page answers them
// with its dialogs; each future gives none (or false) when the dialog was cancelled or went away.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;

    virtual QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) = 0;
    virtual void showError(const std::exception_ptr& error) = 0;
    // A side holding only the picture (or the clip) and its type.
    virtual QFuture<std::optional<CardSide>> crop(const CardSide& picture) = 0;
    virtual QFuture<std::optional<CardSide>> editAudio(const CardSide& clip) = 0;
    virtual QFuture<std::optional<CardSide>> record() = 0;
    virtual QFuture<std::optional<NewCategoryAnswer>> askNewCategory(int level, const QList<FlatCategory>& candidates,
                                                                     const std::optional<QString>& presetParent) = 0;
    // The typed web address, trimmed, or none.
    virtual QFuture<std::optional<QString>> askImageUrl() = 0;
    virtual QFuture<std::optional<CardImage>> chooseCardImage(const QList<CardImage>& images) = 0;
    // Closes the page once the next frame has been drawn, if it is still shown.
    virtual void closeAfterFrame() = 0;
};
