#pragma once

#include "domain/library_organization.h"
#include "ui/editor/editor_prompts.h"
#include "ui/media/media_dialog.h"

#include <QFuture>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Novo područje", "Nova tema" or "Nova podtema": the parent (for a topic or subtopic) and the
// name, refused when blank or when a sibling already has it, ignoring letter case.
class NewCategoryDialog : public MediaDialog {
    Q_OBJECT
public:
    NewCategoryDialog(QWidget* context, int level, const QList<FlatCategory>& candidates,
                      const std::optional<QString>& presetParent, LibraryOrganization organization);

    const std::optional<NewCategoryAnswer>& result() const { return result_; }

    QComboBox* parentBox() const { return parent_; }
    QLineEdit* nameField() const { return name_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

private:
    void create();

    LibraryOrganization organization_;
    std::optional<NewCategoryAnswer> result_;
    QComboBox* parent_ = nullptr;
    QLineEdit* name_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* create_;
};

QFuture<std::optional<NewCategoryAnswer>> askNewCategory(QWidget* context, int level,
                                                         const QList<FlatCategory>& candidates,
                                                         const std::optional<QString>& presetParent,
                                                         const LibraryOrganization& organization);
