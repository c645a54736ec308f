/*
 * Lets the user edit a category's name and cover and hands both back as a draft. A picture from a
 * file, from the library's content or from the web ends up in crop(), which stores the result in
 * cover_ and has showCover() redraw the preview. The picking steps are coroutines: the user can
 * close the dialog while one waits, so each checks isOpen() after a wait before it touches the
 * dialog again. The draft is put together from the name field and cover_ when the dialog's result
 * is read.
 */
#include "ui/library/category_dialog.h"

#include "data/transfer/document_transfer.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The transfer is kept by reference and must outlive the dialog. contentChoices may be empty; it
// is called at each pick, not here, so the list is gathered when it is needed.
CategoryDialog::CategoryDialog(QWidget* context, const QString& title, DocumentTransfer& transfer,
                               std::function<QList<ThumbnailChoice>()> contentChoices, const QString& initialName,
                               Cover initialCover)
    : LibraryDialog(context, title, 460), transfer_(transfer), contentChoices_(std::move(contentChoices)),
      cover_(std::move(initialCover)) {
    setObjectName(QStringLiteral("category-dialog"));
    content()->addWidget(plainLabel(QStringLiteral("Naziv")));
    name_ = new QLineEdit(initialName);
    name_->setObjectName(QStringLiteral("category-name"));
    name_->setMaxLength(int(LibraryOrganization::kMaxNameLength));
    content()->addWidget(name_);
    counter_ = plainLabel(QString());
    counter_->setAlignment(Qt::AlignRight);
    counter_->setFont(Theme::font(Theme::TextStyle::BodySmall));
    content()->addWidget(counter_);
    // Counts the raw text, outer spaces included, while draft() trims it: " Povijest " counts as
    // 10 but is saved with 8 characters. The 100 is written out here, separately from
    // kMaxNameLength, so the two have to be changed together.
    const auto count = [this] { counter_->setText(QStringLiteral("%1/100").arg(name_->text().size())); };
    connect(name_, &QLineEdit::textChanged, this, count);
    // The initial name was set before the connection existed, so the counter needs this first
    // call.
    count();

    auto* heading = plainLabel(QStringLiteral("Naslovna slika"));
    heading->setFont(Theme::font(Theme::TextStyle::TitleSmall));
    content()->addWidget(heading);
    previewHolder_ = new QWidget();
    previewHolder_->setObjectName(QStringLiteral("category-cover-preview"));
    auto* previewLayout = new QVBoxLayout(previewHolder_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    content()->addWidget(previewHolder_, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    // The action is a template parameter because the slots differ in type: three return a task,
    // removeCover() returns nothing. The button is returned for the one caller that keeps it.
    const auto button = [&](const char* name, const QString& text, auto action) {
        QPushButton* b = Theme::outlinedButton(text);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    button("cover-from-file", QStringLiteral("S računala"), &CategoryDialog::pickFromFile);
    button("cover-from-content", QStringLiteral("Iz sadržaja"), &CategoryDialog::pickFromContent);
    button("cover-from-web", QStringLiteral("S weba"), &CategoryDialog::pickFromWeb);
    remove_ = button("cover-remove", QStringLiteral("Ukloni"), &CategoryDialog::removeCover);
    buttons->addStretch(1);
    content()->addLayout(buttons);

    addCancel();
    QPushButton* save = Theme::filledButton(QStringLiteral("Spremi"));
    save->setObjectName(QStringLiteral("category-save"));
    actions()->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] { done(true); });
    DialogDefaultButton::set(this, save);
    setInitialFocus(name_);
    // Needs previewHolder_ and remove_, so it may not move above their creation.
    showCover();
    panel()->installEventFilter(this);
}

// The event is just observed and still goes on to the base class.
bool CategoryDialog::eventFilter(QObject* watched, QEvent* event) {
    // A cover set or removed while the dialog is open changes the panel's height only once the
    // nested layouts have settled; the panel is placed anew each time they do.
    if (watched == panel() && event->type() == QEvent::LayoutRequest) layoutPanel();
    return LibraryDialog::eventFilter(watched, event);
}

std::optional<CategoryDraft> CategoryDialog::draft() const {
    const QString name = text::trim(name_->text());
    if (name.isEmpty()) return std::nullopt;
    // The type is dropped when there is no image, so a draft does not carry a type without a
    // picture.
    return CategoryDraft{name, cover_.image, cover_.image.isNull() ? std::nullopt : cover_.mime};
}

void CategoryDialog::showCover() {
    QLayout* layout = previewHolder_->layout();
    // takeAt() hands over the layout item but does not delete the widget in it, so both are
    // deleted here. Otherwise the old preview would stay in the holder beside the new one.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool has = !cover_.image.isNull();
    // The preview and the "Ukloni" button appear and vanish together, since there is nothing to
    // remove without a cover.
    previewHolder_->setVisible(has);
    remove_->setVisible(has);
    // No layoutPanel() on this path; the shrunken panel is placed again by eventFilter() when its
    // layout asks for it.
    if (!has) return;
    BoundedImageOptions options;
    options.width = 220;
    options.height = 140;
    // Decoded for the screen's real pixels: 220 at a scale of 1.5 gives 330.
    options.cacheWidth = int(std::ceil(220 * devicePixelRatioF()));
    auto* preview = new BoundedImage(cover_.image, ImageFit::cover, options, previewHolder_);
    preview->setObjectName(QStringLiteral("category-cover-image"));
    preview->setFixedSize(220, 140);
    layout->addWidget(preview);
    layoutPanel();
}

// Both parameters are taken by value, so the coroutine owns them while it waits; references to a
// caller's locals could dangle by then.
AsyncTask<void> CategoryDialog::crop(SharedBytes image, QString mime) {
    CardSide side;
    side.image = image;
    side.mime = mime;
    try {
        const QFuture<std::optional<CardSide>> cropping = cropImage(this, side);
        const std::optional<CardSide> cropped = co_await unlessDropped(this, cropping);
        // No result means the crop was cancelled, and the cover set before stays as it was.
        if (!cropped || !isOpen()) co_return;
        cover_ = Cover{cropped->image, cropped->mime};
        showCover();
    } catch (const std::exception& failure) {
        // A picture that cannot be read is told in the dialog, which stays open.
        if (isOpen()) showError(this, failure);
    }
}

AsyncTask<void> CategoryDialog::pickFromFile() {
    try {
        const QFuture<std::optional<CardSide>> picked = futureOf([this] { return transfer_.pickImage(); });
        const std::optional<CardSide> side = co_await unlessDropped(this, picked);
        if (!side || !isOpen()) co_return;
        // crop() catches its own exceptions, so this try block answers for the picking. A picture
        // without a type is passed on with an empty one.
        crop(side->image, side->mime.value_or(QString()));
    } catch (const std::exception& failure) {
        // A file that cannot be read is told in the dialog, which stays open.
        if (isOpen()) showError(this, failure);
    }
}

AsyncTask<void> CategoryDialog::pickFromContent() {
    // A missing callback is treated like an empty library: the message appears and no grid is
    // opened.
    const QList<ThumbnailChoice> choices = contentChoices_ ? contentChoices_() : QList<ThumbnailChoice>();
    if (choices.isEmpty()) {
        showError(this, FormatError(category_covers::kNoPictures));
        co_return;
    }
    const QFuture<std::optional<ThumbnailChoice>> chosen = category_covers::chooseThumbnail(this, choices);
    const std::optional<ThumbnailChoice> choice = co_await unlessDropped(this, chosen);
    if (!choice || !isOpen()) co_return;
    crop(choice->image, choice->mime);
}

AsyncTask<void> CategoryDialog::pickFromWeb() {
    try {
        const QFuture<std::optional<QString>> asked = category_covers::imageUrlDialog(this);
        const std::optional<QString> address = co_await unlessDropped(this, asked);
        // Accepting a blank address ends quietly, just like cancelling, without a download or a
        // message.
        if (!address || address->isEmpty() || !isOpen()) co_return;
        // The address is captured by reference; it is a local of this coroutine, so the frame has
        // to last as long as the download uses it.
        const QFuture<CardSide> downloading = futureOf([this, &address] { return transfer_.downloadImage(*address); });
        const std::optional<CardSide> picture = co_await unlessDropped(this, downloading);
        if (!picture || !isOpen()) co_return;
        crop(picture->image, picture->mime.value_or(QString()));
    } catch (const std::exception& failure) {
        // A download that fails is told in the dialog, which stays open.
        if (isOpen()) showError(this, failure);
    }
}

// Changes just the dialog's own copy. An empty Cover has a null image, which makes showCover()
// hide the preview and draft() return no picture.
void CategoryDialog::removeCover() {
    cover_ = Cover{};
    showCover();
}

// A blank name yields none, exactly as closing does, so the caller cannot tell the two apart.
QFuture<std::optional<CategoryDraft>> categoryDialog(QWidget* context, const QString& title, DocumentTransfer& transfer,
                                                     std::function<QList<ThumbnailChoice>()> contentChoices,
                                                     const QString& initialName, CategoryDialog::Cover initialCover) {
    auto* dialog =
        new CategoryDialog(context, title, transfer, std::move(contentChoices), initialName, std::move(initialCover));
    return runDialog<CategoryDraft>(dialog, [dialog] { return dialog->draft(); });
}
