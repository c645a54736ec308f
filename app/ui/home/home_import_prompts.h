#pragma once

#include "ui/home/import_prompts.h"

class QWidget;

// The home page's answers to the import's questions: its confirmation dialogs, the pack dialog and
// its message bars, all over the page.
class HomeImportPrompts : public ImportPrompts {
public:
    // The page is not owned and outlives the prompts.
    explicit HomeImportPrompts(QWidget& page) : page_(page) {}

    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override;
    QFuture<std::optional<PackImportOptions>> askPackTarget(const LibraryPack& pack,
                                                            const LibraryOrganization& organization) override;
    void showMessage(const QString& text) override;

private:
    QWidget& page_;
};
