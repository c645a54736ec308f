#pragma once

#include "ui/library/library_prompts.h"

class DocumentTransfer;
class QWidget;
class WindowsIntegration;

// The library page's answers to its actions' questions: the library's dialogs and the message bars,
// all over the page that holds the library.
class LibraryPromptDialogs : public LibraryPrompts {
public:
    // None of them is owned; all outlive the prompts. transfer gives the category dialog its
    // pictures from a file or the web; integration, the share sheet's late failures.
    LibraryPromptDialogs(QWidget& view, DocumentTransfer& transfer, WindowsIntegration& integration);

    QFuture<std::optional<CategoryDraft>> askCategory(const QString& title,
                                                      std::function<QList<ThumbnailChoice>()> contentChoices,
                                                      const std::optional<LibraryCategory>& editing) override;
    QFuture<std::optional<QString>> choose(const QString& title, const QList<ChoiceOption>& options) override;
    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override;
    QFuture<std::optional<PackShareChoice>> askPackShare(const LibraryOrganization& organization,
                                                         const QList<SkribDocument>& documents,
                                                         const QString& categoryId) override;
    QFuture<void> showShare(const ShareOffer& offer) override;
    void showMessage(const QString& text) override;
    void showError(const std::exception& error) override;

private:
    QWidget& view_;
    DocumentTransfer& transfer_;
    WindowsIntegration& integration_;
};
