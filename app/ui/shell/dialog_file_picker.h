#pragma once

#include "data/file_picker.h"

#include <QPointer>
#include <QWidget>

// The file dialogs of the system, window-modal over `parent`'s window.
class DialogFilePicker : public FilePicker {
public:
    explicit DialogFilePicker(QWidget* parent);

    QFuture<std::optional<QString>> openFile(const QString& title, const QString& filter) override;
    QFuture<QStringList> openFiles(const QString& title, const QString& filter) override;
    // The dialog adds the suffix to a name without any and asks before replacing that file. A name
    // with another suffix ("Moj.skup") gets the suffix here, and replacing a file of that name is
    // asked about again: the dialog asked only about the name it saw.
    QFuture<std::optional<QString>> saveFile(const QString& title, const QString& proposedName,
                                             const QString& defaultSuffix) override;

private:
    QPointer<QWidget> parent_;
};
