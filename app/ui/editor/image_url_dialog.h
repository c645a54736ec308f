#pragma once

#include "ui/media/media_dialog.h"

#include <QFuture>

#include <optional>

class QLineEdit;
class QPushButton;

// "Slika s weba": one field for the picture's address; Enter or "Preuzmi" gives it trimmed.
class ImageUrlDialog : public MediaDialog {
    Q_OBJECT
public:
    explicit ImageUrlDialog(QWidget* context);

    const std::optional<QString>& result() const { return result_; }
    QLineEdit* addressField() const { return address_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* downloadButton() const { return download_; }

private:
    void accept();

    std::optional<QString> result_;
    QLineEdit* address_;
    QPushButton* cancel_;
    QPushButton* download_;
};

QFuture<std::optional<QString>> imageUrlDialog(QWidget* context);
