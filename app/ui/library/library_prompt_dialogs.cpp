/*
 * Answers the questions of the library's actions by opening a dialog, or a message bar, over one
 * and the same view. Each method forwards to a free function with that view as the context and
 * hands its future back unchanged, so the result of a cancelled dialog comes straight from the
 * function called. Nothing is remembered between calls but the three references given at
 * construction.
 */
#include "ui/library/library_prompt_dialogs.h"

#include "data/ports/windows_integration.h"
#include "ui/library/category_dialog.h"
#include "ui/library/choice_dialog.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/message_bar_host.h"

LibraryPromptDialogs::LibraryPromptDialogs(QWidget& view, DocumentTransfer& transfer, WindowsIntegration& integration)
    : view_(view), transfer_(transfer), integration_(integration) {}

QFuture<std::optional<CategoryDraft>> LibraryPromptDialogs::askCategory(
    const QString& title, std::function<QList<ThumbnailChoice>()> contentChoices,
    const std::optional<LibraryCategory>& editing) {
    // A new category opens the dialog without a name or cover. Only one of the two calls runs, so
    // contentChoices is moved from once.
    if (!editing) return categoryDialog(&view_, title, transfer_, std::move(contentChoices));
    const CategoryDialog::Cover cover{editing->thumbnail(), editing->thumbnailMime()};
    return categoryDialog(&view_, title, transfer_, std::move(contentChoices), editing->name(), cover);
}

QFuture<std::optional<QString>> LibraryPromptDialogs::choose(const QString& title, const QList<ChoiceOption>& options) {
    return chooseOption(&view_, title, options);
}

QFuture<bool> LibraryPromptDialogs::confirm(const QString& title, const QString& message, const QString& action) {
    // The leading :: is needed: a plain confirm would find this method first, and its parameters
    // do not fit the call.
    return ::confirm(&view_, title, message, action);
}

QFuture<std::optional<PackShareChoice>> LibraryPromptDialogs::askPackShare(const LibraryOrganization& organization,
                                                                           const QList<SkribDocument>& documents,
                                                                           const QString& categoryId) {
    return packShareDialog(&view_, organization, documents, categoryId);
}

QFuture<void> LibraryPromptDialogs::showShare(const ShareOffer& offer) {
    DesktopShareDialog::Actions actions;
    actions.fileName = offer.fileName;
    actions.onSave = offer.save;
    actions.onOpenFolder = offer.openFolder;
    actions.onShare = offer.share;
    // Only the address is passed on, so the integration has to outlive the open dialog.
    actions.errors = &integration_.shareErrors();
    return showShareDialog(&view_, actions);
}

void LibraryPromptDialogs::showMessage(const QString& text) { ::showMessage(&view_, text); }

void LibraryPromptDialogs::showError(const std::exception& error) { ::showError(&view_, error); }
