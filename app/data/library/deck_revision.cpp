/*
 * Adds up the bytes of a deck's thumbnail, images and audio, and by that sum hashes the deck in
 * the background or on the calling thread.
 */
#include "data/library/deck_revision.h"

#include "data/async/background_task.h"

#include <exception>

namespace {

qint64 mediaBytes(const SkribDocument& deck) {
    qint64 bytes = deck.thumbnail.size();
    for (const SkribCard& card : deck.cards)
        for (const CardSide* side : {&card.question, &card.answer}) bytes += side->image.size() + side->audio.size();
    return bytes;
}

}  // namespace

bool revisionOnPool(const SkribDocument& deck) { return mediaBytes(deck) > kRevisionOnPoolBytes; }

QFuture<QString> deckRevision(const SkribDocument& deck) {
    // The lambda holds its own copy, since the caller's deck may be gone before the job runs.
    if (revisionOnPool(deck)) return runInBackground([deck] { return skribDocumentRevision(deck); });
    try {
        return QtFuture::makeReadyFuture(skribDocumentRevision(deck));
    } catch (...) {
        // A throw becomes a failed future, so callers handle failure in one place.
        return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
    }
}
