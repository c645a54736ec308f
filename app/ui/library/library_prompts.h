#pragma once

#include "domain/library_category.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "ui/library/category_covers.h"
#include "ui/library/choice_option.h"
#include "ui/library/library_level.h"
#include "ui/library/pack_share_choice.h"
#include "ui/library/share_offer.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The questions and notices the library's actions need from the screen. The library page answers
// them with its dialogs and message bars; a question's future gives false (or none) when its
// dialog was cancelled or went away.
class LibraryPrompts {
public:
    virtual ~LibraryPrompts() = default;

    // The category dialog: a new category's (editing none) or one to edit, with the pictures of
    // the content it offers as covers. The draft saved, or none.
    virtual QFuture<std::optional<CategoryDraft>> askCategory(const QString& title,
                                                              std::function<QList<ThumbnailChoice>()> contentChoices,
                                                              const std::optional<LibraryCategory>& editing) = 0;
    // The value of the option chosen, or none.
    virtual QFuture<std::optional<QString>> choose(const QString& title, const QList<ChoiceOption>& options) = 0;
    virtual QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) = 0;
    // The decks of a category's subtree to pack, and whether to save or share the pack.
    virtual QFuture<std::optional<PackShareChoice>> askPackShare(const LibraryOrganization& organization,
                                                                 const QList<SkribDocument>& documents,
                                                                 const QString& categoryId) = 0;
    // The share dialog of one file; it reports what it did itself and ends when it closes.
    virtual QFuture<void> showShare(const ShareOffer& offer) = 0;
    virtual void showMessage(const QString& text) = 0;
    virtual void showError(const std::exception& error) = 0;
};
