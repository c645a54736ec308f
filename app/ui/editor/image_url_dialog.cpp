/*
 * Asks for a picture's web address in a small dialog and gives the answer as a future. The
 * dialog's own result stays none unless accept() ran, and the free function ties the future to the
 * dialog before opening it.
 */
#include "ui/editor/image_url_dialog.h"

#include "domain/text.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ImageUrlDialog::ImageUrlDialog(QWidget* context) : MediaDialog(context, QStringLiteral("Slika s weba"), 480) {
    setObjectName(QStringLiteral("image-url-dialog"));
    auto* label = new QLabel(QStringLiteral("Adresa slike (https://…)"));
    label->setTextFormat(Qt::PlainText);
    body()->addWidget(label);
    address_ = new QLineEdit();
    address_->setObjectName(QStringLiteral("image-url"));
    address_->setAccessibleName(label->text());
    // Only a hint for on-screen keyboards: it does not check what is typed or pasted.
    address_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    body()->addWidget(address_);
    cancel_ = Theme::textButton(QStringLiteral("Odustani"));
    download_ = Theme::filledButton(QStringLiteral("Preuzmi"));
    actions()->addWidget(cancel_);
    actions()->addWidget(download_);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(download_, &QPushButton::clicked, this, &ImageUrlDialog::accept);
    DialogDefaultButton::set(this, download_);
    setInitialFocus(address_);
}

void ImageUrlDialog::accept() {
    // Stored before done(), so the result is in place when the dialog closes. An empty field gives
    // an empty string, not none.
    result_ = text::trim(address_->text());
    done(true);
}

QFuture<std::optional<QString>> imageUrlDialog(QWidget* context) {
    const DialogAnswer<std::optional<QString>> answer;
    // With no window to show the dialog over, the future is answered at once with none.
    if (!context || !context->window()) {
        answer(std::nullopt);
        return answer.future();
    }
    auto* dialog = new ImageUrlDialog(context);
    answer.follow(dialog);
    dialog->open();
    return answer.future();
}
