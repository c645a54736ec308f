#pragma once

#include "domain/library_organization.h"
#include "domain/library_pack.h"
#include "domain/pack_import_plan.h"
#include "ui/library/library_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Uvezi paket područja": where an opened area pack goes: a new area (with its name) or one of the
// user's areas. The decks it shows come from the pack.
class PackImportDialog : public LibraryDialog {
    Q_OBJECT
public:
    static inline const QString kNewArea = QStringLiteral("__new_area__");

    PackImportDialog(QWidget* context, const LibraryPack& pack, const LibraryOrganization& organization);

    const std::optional<PackImportOptions>& options() const { return options_; }
    QComboBox* targetBox() const { return target_; }
    QLineEdit* nameField() const { return name_; }
    QString nameError() const;
    QString summary() const;
    QPushButton* importButton() const { return import_; }
    // The rows of "Skupovi u paketu": title, then its line.
    void importPack();

private:
    LibraryPack pack_;
    std::optional<PackImportOptions> options_;
    QLabel* summary_;
    QComboBox* target_;
    QWidget* nameBox_;
    QLineEdit* name_;
    QLabel* nameError_;
    QWidget* contentList_;
    QPushButton* import_;
};

QFuture<std::optional<PackImportOptions>> packImportDialog(QWidget* context, const LibraryPack& pack,
                                                           const LibraryOrganization& organization);
