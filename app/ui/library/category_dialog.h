#pragma once

#include "data/async/async_task.h"
#include "ui/library/category_covers.h"
#include "ui/library/library_dialog.h"
#include "ui/library/library_level.h"

#include <QPointer>

class DocumentTransfer;
class QLabel;
class QLineEdit;
class QPushButton;

// The name and cover of a category: "Naziv" (up to 100 characters) and "Naslovna slika" with its
// preview and the buttons "S računala", "Iz sadržaja", "S weba" and "Ukloni". Every picture passes
// the crop dialog before it becomes the cover; nothing is written until the caller saves the draft.
class CategoryDialog : public LibraryDialog {
    Q_OBJECT
public:
    struct Cover {
        SharedBytes image;
        std::optional<QString> mime;
    };

    CategoryDialog(QWidget* context, const QString& title, DocumentTransfer& transfer,
                   std::function<QList<ThumbnailChoice>()> contentChoices, const QString& initialName = {},
                   Cover initialCover = {});

    // The draft of "Spremi", or none when the trimmed name is empty.
    std::optional<CategoryDraft> draft() const;
    const Cover& cover() const { return cover_; }
    QLineEdit* nameField() const { return name_; }

    // Each ends once its picture is the cover, or it was cancelled; a failure is shown in the dialog.
    AsyncTask<void> pickFromFile();
    AsyncTask<void> pickFromContent();
    AsyncTask<void> pickFromWeb();
    void removeCover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Passes a picture through the crop dialog; the picture cropped becomes the cover.
    AsyncTask<void> crop(SharedBytes image, QString mime);
    void showCover();

    DocumentTransfer& transfer_;
    std::function<QList<ThumbnailChoice>()> contentChoices_;
    Cover cover_;
    QLineEdit* name_;
    QLabel* counter_;
    QWidget* previewHolder_;
    QPushButton* remove_;
};

// Opens the dialog; the draft, or none when it was closed without saving or the name was blank.
QFuture<std::optional<CategoryDraft>> categoryDialog(QWidget* context, const QString& title, DocumentTransfer& transfer,
                                                     std::function<QList<ThumbnailChoice>()> contentChoices,
                                                     const QString& initialName = {},
                                                     CategoryDialog::Cover initialCover = {});
