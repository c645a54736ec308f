/*
 * Brings a deck's cover from a file, a card or a web address through the crop prompt into the
 * controller's working copy, or clears it. The file and web routes raise the controller's busy
 * flag before their first step and give that step to reported(), which passes a failure on. From
 * then on each normal way out must lower the flag: crop() does so at its end, the early returns by
 * themselves. The card route leaves the flag alone, so it runs the crop prompt itself instead of
 * calling crop().
 */
#include "ui/editor/editor_cover.h"

#include "data/transfer/document_transfer.h"
#include "domain/format_error.h"
#include "ui/editor/editor_controller.h"

EditorCover::EditorCover(EditorController& editor, DocumentTransfer& transfer, EditorPrompts& prompts)
    : editor_(editor), transfer_(transfer), prompts_(prompts) {}

void EditorCover::remove() {
    if (editor_.isBusy()) return;
    editor_.setCoverImage(SharedBytes(), std::nullopt);
}

// A cancelled crop or a null picture leaves the present cover as it was; clearing it is left to
// remove().
void EditorCover::store(const std::optional<CardSide>& cropped) {
    if (!cropped || cropped->image.isNull()) return;
    editor_.setCoverImage(cropped->image, cropped->mime);
}

// Crops a picked or downloaded cover and stores it; clears busy when done.
AsyncTask<void> EditorCover::crop(CardSide picture) {
    // `picture` is a by-value parameter, so the coroutine keeps its own copy while the prompt is
    // open, whatever becomes of the caller's.
    const QFuture<std::optional<CardSide>> cropping = prompts_.crop(picture);
    const std::optional<CardSide> cropped = co_await unlessDropped(this, cropping);
    store(cropped);
    editor_.setBusy(false);
}

QFuture<void> EditorCover::pickFromFile() {
    if (editor_.isBusy()) return QtFuture::makeReadyFuture();
    // Raised before the picker opens, so that a second request made meanwhile ends at the check
    // above.
    editor_.setBusy(true);
    return editor_.reported(fromFile());
}

AsyncTask<void> EditorCover::fromFile() {
    const QFuture<std::optional<CardSide>> picked = transfer_.pickImage();
    const std::optional<CardSide> picture = co_await unlessDropped(this, picked);
    // Nothing picked is no failure, but crop() is not reached, so the flag is lowered here.
    if (!picture) {
        editor_.setBusy(false);
        co_return;
    }
    const QFuture<void> cropped = crop(*picture);
    co_await whileAlive(this, cropped);
}

QList<CardImage> EditorCover::cardImages() const {
    QList<CardImage> images;
    const QList<std::shared_ptr<const SkribCard>> cards = editor_.cards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QString position = QStringLiteral("Kartica ") + QString::number(i + 1);
        const SkribCard& card = *cards[i];
        // A picture without a MIME type is left out, since CardImage takes the type itself. The
        // card at index 2 with both pictures gives "Kartica 3 · pitanje", then "Kartica 3 ·
        // odgovor".
        if (!card.question.image.isNull() && card.question.mime)
            images.append({card.question.image, *card.question.mime, position + QStringLiteral(" · pitanje")});
        if (!card.answer.image.isNull() && card.answer.mime)
            images.append({card.answer.image, *card.answer.mime, position + QStringLiteral(" · odgovor")});
    }
    return images;
}

AsyncTask<void> EditorCover::pickFromCard() {
    if (editor_.isBusy()) co_return;
    const QList<CardImage> images = cardImages();
    if (images.isEmpty()) {
        prompts_.showError(
            std::make_exception_ptr(FormatError(QStringLiteral("Ovaj skup još nema slika u karticama."))));
        co_return;
    }
    const QFuture<std::optional<CardImage>> chosen = prompts_.chooseCardImage(images);
    const std::optional<CardImage> image = co_await unlessDropped(this, chosen);
    if (!image) co_return;
    CardSide picture;
    picture.image = image->image;
    picture.mime = image->mime;
    // The crop dialog shows its own failures.
    const QFuture<std::optional<CardSide>> cropping = prompts_.crop(picture);
    const std::optional<CardSide> cropped = co_await unlessDropped(this, cropping);
    store(cropped);
}

AsyncTask<void> EditorCover::pickFromWeb() {
    if (editor_.isBusy()) co_return;
    const QFuture<std::optional<QString>> asked = prompts_.askImageUrl();
    const std::optional<QString> address = co_await unlessDropped(this, asked);
    // Asked again because the flag was not raised while the address prompt was open: another step
    // may have begun since.
    if (!address || address->isEmpty() || editor_.isBusy()) co_return;
    editor_.setBusy(true);
    editor_.reported(fromWeb(*address));
}

AsyncTask<void> EditorCover::fromWeb(QString address) {
    const QFuture<CardSide> downloaded = transfer_.downloadImage(address);
    std::optional<CardSide> picture;
    // Giving up leaves `picture` empty and takes the quiet exit below; other exceptions leave the
    // coroutine and reach reported().
    try {
        picture = co_await unlessDropped(this, downloaded);
    } catch (const AbandonedOperation&) {
        // A download given up on the way (by the user or the network stack) is no failure to show.
    }
    if (!picture) {
        editor_.setBusy(false);
        co_return;
    }
    const QFuture<void> cropped = crop(*picture);
    co_await whileAlive(this, cropped);
}
