/*
 * Puts a picture or clip on one side of a card, taking it from a file, a recording or the trim
 * dialog. The deck may change while a request waits on its futures, so the card is held weakly and
 * locked only when the result is stored. Picking from a file also marks the editor busy; recording
 * and trimming only refuse to start while it is.
 */
#include "ui/editor/editor_side_media.h"

#include "data/ports/card_audio.h"
#include "data/transfer/document_transfer.h"
#include "ui/editor/editor_controller.h"

EditorSideMedia::EditorSideMedia(EditorController& editor, DocumentTransfer& transfer, EditorPrompts& prompts)
    : editor_(editor), transfer_(transfer), prompts_(prompts) {}

// Gives an empty pointer for a card the editor does not hold, and store() then drops the result.
// The index from indexOf() is used on settledCards(), so both must keep the same order.
std::weak_ptr<const SkribCard> EditorSideMedia::track(const SkribCard* card) const {
    const int index = editor_.indexOf(card);
    if (index < 0) return {};
    return editor_.settledCards()[index];
}

void EditorSideMedia::store(const std::weak_ptr<const SkribCard>& card, bool answer,
                            const std::optional<CardSide>& media, bool image) {
    // The lock keeps the card alive through setSideMedia(). With no media, as after a cancelled
    // dialog, the side keeps what it had.
    const std::shared_ptr<const SkribCard> held = card.lock();
    if (!media || !held) return;
    editor_.setSideMedia(held.get(), answer, *media, image);
}

QFuture<void> EditorSideMedia::pickImage(const SkribCard* card, bool answer) { return pick(card, answer, true); }

QFuture<void> EditorSideMedia::pickAudio(const SkribCard* card, bool answer) { return pick(card, answer, false); }

QFuture<void> EditorSideMedia::pick(const SkribCard* card, bool answer, bool picture) {
    if (editor_.isBusy() || !editor_.holds(card)) return QtFuture::makeReadyFuture();
    // Set before the task is made, so a second pick during the first returns at the check above.
    editor_.setBusy(true);
    return editor_.reported(pickAndRefine(track(card), answer, picture));
}

// A picked picture goes through the crop dialog, a picked clip through the trim dialog, before the
// side takes it.
AsyncTask<void> EditorSideMedia::pickAndRefine(std::weak_ptr<const SkribCard> card, bool answer, bool picture) {
    const QFuture<std::optional<CardSide>> picked = picture ? transfer_.pickImage() : transfer_.pickAudio();
    const std::optional<CardSide> media = co_await unlessDropped(this, picked);
    if (media) {
        const QFuture<std::optional<CardSide>> refining = picture ? prompts_.crop(*media) : prompts_.editAudio(*media);
        const std::optional<CardSide> refined = co_await unlessDropped(this, refining);
        store(card, answer, refined, picture);
    }
    // Cancelling either step also ends here; a failed future throws past this line, leaving the
    // busy state to reported().
    editor_.setBusy(false);
}

AsyncTask<void> EditorSideMedia::record(const SkribCard* card, bool answer) {
    if (editor_.isBusy() || !editor_.holds(card)) co_return;
    // Taken before the first wait, as the raw `card` may dangle after it.
    const std::weak_ptr<const SkribCard> target = track(card);
    // A clip playing anywhere stops before the microphone opens.
    const QFuture<void> stopped = CardAudio::stopActive();
    co_await unlessDropped(this, stopped);  // never fails
    const QFuture<std::optional<CardSide>> recording = prompts_.record();
    const std::optional<CardSide> recorded = co_await unlessDropped(this, recording);
    store(target, answer, recorded, false);
}

AsyncTask<void> EditorSideMedia::editAudio(const SkribCard* card, bool answer) {
    const int index = editor_.indexOf(card);
    if (editor_.isBusy() || index < 0) co_return;
    // A copy, since the card may be gone while the dialog is open.
    const CardSide clip = answer ? card->answer : card->question;
    if (clip.audio.isNull()) co_return;
    const std::weak_ptr<const SkribCard> target = track(card);
    const QFuture<std::optional<CardSide>> editing = prompts_.editAudio(clip);
    const std::optional<CardSide> edited = co_await unlessDropped(this, editing);
    store(target, answer, edited, false);
}
