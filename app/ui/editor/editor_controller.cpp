/*
 * Holds the editor's working copy of a deck, applies each edit to it, and saves or discards it.
 * The fields live in deck_ and the cards in cards_, which a worker may still be filling, so cards
 * are reached through settledCards. Edits run through changed, which marks the deck dirty and
 * emits stateChanged; narrower signals follow for cards, sides, fonts and the cover. Saving and
 * leaving set allowPop_ before asking the page to close, and busy_ keeps operations from
 * overlapping.
 */
#include "ui/editor/editor_controller.h"

#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/store/library_repository.h"
#include "domain/text.h"
#include "ui/editor/editor_categories.h"
#include "ui/editor/editor_cover.h"
#include "ui/editor/editor_side_media.h"

#include <QSet>

#include <memory>

namespace {

const QString kDiscardTitle = QStringLiteral("Odbaciti promjene?");
const QString kDiscardMessage = QStringLiteral("Promjene od posljednjeg spremanja neće biti sačuvane.");
const QString kDiscardAction = QStringLiteral("Odbaci");

}  // namespace

EditorController::EditorController(LibraryRepository& repository, std::optional<SkribDocument> document,
                                   std::optional<QString> categoryId, DocumentTransfer transfer, EditorPrompts& prompts,
                                   QObject* parent)
    : QObject(parent), repository_(repository), transfer_(std::move(transfer)), prompts_(prompts),
      isNew_(!document.has_value()) {
    if (document) {
        // The fields now, for the page's first widgets; the whole deck on the worker, of which only
        // the cards (and the cover, see settledCards) are kept. A copy of the fields alone gives
        // them as the copy of the whole deck does.
        SkribDocument fields = *document;
        fields.cards.clear();
        deck_ = fields.copy();
        // A weak reference is enough to tell later whether the cover is still the one loaded here.
        fieldsThumbnail_ = deck_.thumbnail.weak();
        copied_ = false;
        // The document is moved into the task, so the worker owns what it copies and does not
        // depend on the caller.
        copying_ = runInBackground([source = std::move(*document)] {
            const SkribDocument copy = source.copy();
            CopiedCards out{{}, copy.thumbnail};
            out.cards.reserve(copy.cards.size());
            for (const SkribCard& card : copy.cards) out.cards.append(std::make_shared<SkribCard>(card));
            return out;
        });
    } else {
        // A new deck starts with one empty card and needs no worker.
        deck_ = SkribDocument();
        cards_.append(std::make_shared<SkribCard>());
    }
    // Made last, since the helpers get a reference to this controller and the categories begin
    // their read while being constructed.
    categories_ = std::make_unique<EditorCategories>(*this, repository_, prompts_, std::move(categoryId));
    cover_ = std::make_unique<EditorCover>(*this, transfer_, prompts_);
    sideMedia_ = std::make_unique<EditorSideMedia>(*this, transfer_, prompts_);
}

// Defined where the helper headers are included, because deleting the helpers through their
// unique_ptrs needs the full types.
EditorController::~EditorController() = default;

QList<std::shared_ptr<SkribCard>>& EditorController::settledCards() const {
    // Taking the worker's copy changes how the working copy is held, not what it holds, so a reader
    // may do it; the controller itself is never const.
    auto& self = const_cast<EditorController&>(*this);
    // result() waits for the worker, so the first caller to need the cards blocks until the copy
    // is done. Later calls return the list at once.
    if (!self.copied_) {
        self.copied_ = true;
        CopiedCards copied = self.copying_.result();  // raises the copy's failure
        self.copying_ = {};
        self.cards_ = std::move(copied.cards);
        // The cover the fields' copy gave, unless it has been changed since.
        if (deck_.thumbnail && fieldsThumbnail_.lock().sameBuffer(deck_.thumbnail))
            self.deck_.thumbnail = copied.thumbnail;
        self.fieldsThumbnail_ = {};
    }
    return self.cards_;
}

// Joins the fields and the cards into one document, copying each card by value, so edits made
// after this call do not reach a document being written.
SkribDocument EditorController::workingCopy() const {
    SkribDocument copy = deck_;
    const auto& cards = settledCards();
    copy.cards.reserve(cards.size());
    for (const auto& card : cards) copy.cards.append(*card);
    return copy;
}

void EditorController::changed(const std::function<void()>& change) {
    // The change comes before the signal, so listeners read the new state. An empty function is
    // allowed and only marks the deck dirty.
    if (change) change();
    dirty_ = true;
    emit stateChanged();
}

void EditorController::setBusy(bool busy) {
    // A repeated value emits nothing, so listeners run only on a real change.
    if (busy_ == busy) return;
    busy_ = busy;
    emit stateChanged();
}

void EditorController::fail(const std::exception_ptr& error) {
    // Busy ends before the error is shown, so the editor can be used again once it is dismissed.
    setBusy(false);
    prompts_.showError(error);
}

void EditorController::closed() { prompts_.closeAfterFrame(); }

// Turns the const pointer held by a view into a card that may be changed. Only addresses are
// compared, so a pointer to a card already removed gives null without being read.
SkribCard* EditorController::editable(const SkribCard* card) const {
    const int index = indexOf(card);
    return index < 0 ? nullptr : settledCards()[index].get();
}

// ---- Deck details ----

QString EditorController::field(Field field) const {
    switch (field) {
    case Field::title: return deck_.title;
    case Field::description: return deck_.description;
    case Field::category: return deck_.category;
    case Field::author: return deck_.author;
    case Field::language: return deck_.language;
    }
    return {};
}

void EditorController::setField(Field which, const QString& value) {
    // The sanitized text is what the deck keeps, so it may differ from what the field shows.
    const QString clean = text::sanitized(value);
    changed([&] {
        switch (which) {
        case Field::title: deck_.title = clean; break;
        case Field::description: deck_.description = clean; break;
        case Field::category: deck_.category = clean; break;
        case Field::author: deck_.author = clean; break;
        case Field::language: deck_.language = clean; break;
        }
    });
}

void EditorController::setCoverImage(const SharedBytes& image, const std::optional<QString>& mime) {
    changed([&] {
        deck_.thumbnail = image;
        deck_.thumbnailMime = mime;
    });
    emit coverChanged();
}

// ---- Font sizes ----

EditorController::FontRow EditorController::fontRow(bool answer) const {
    // Collects the distinct sizes and stops at the second, which is enough to know they differ.
    // Sizes 20, 20 and 24 give a mixed row, whose value is then the size last set for new cards,
    // or the default.
    QSet<double> sizes;
    for (const auto& card : std::as_const(settledCards())) {
        sizes.insert(effectiveSize(answer ? card->answer : card->question));
        if (sizes.size() > 1) break;
    }
    FontRow row;
    if (sizes.size() == 1) {
        row.value = *sizes.begin();
    } else {
        row.value = newFontSize(answer).value_or(defaultFontSize);
        // Without cards the set is empty, and the row counts as not mixed.
        row.mixed = !sizes.isEmpty();
    }
    return row;
}

// The size is also remembered for cards added later, which addCard gives it to.
void EditorController::setAllFontSizes(bool answer, double size) {
    if (busy_) return;
    changed([&] {
        (answer ? newAnswerFontSize_ : newQuestionFontSize_) = size;
        for (const auto& card : settledCards()) side(*card, answer).fontSize = size;
    });
    emit fontsChanged();
}

void EditorController::resetAllFontSizes() {
    if (busy_) return;
    changed([&] {
        newQuestionFontSize_.reset();
        newAnswerFontSize_.reset();
        for (const auto& card : settledCards()) {
            card->question.fontSize.reset();
            card->answer.fontSize.reset();
        }
    });
    emit fontsChanged();
}

// No value removes the side's own size. Both signals are needed: the side changes its look, and
// the row for all cards may become mixed or uniform.
void EditorController::setSideFontSize(const SkribCard* card, bool answer, std::optional<double> size) {
    SkribCard* const target = editable(card);
    if (busy_ || !target) return;
    changed([&] { side(*target, answer).fontSize = size; });
    emit sideChanged(card, answer);
    emit fontsChanged();
}

// ---- Cards ----

int EditorController::indexOf(const SkribCard* card) const {
    // Searches by address and gives -1 for a card that is not in the list; callers rely on that to
    // refuse stale pointers.
    const auto& cards = settledCards();
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (cards[i].get() == card) return int(i);
    return -1;
}

void EditorController::addCard() {
    if (!canAddCard()) return;
    changed([&] {
        // Cards are held by shared_ptr so their addresses stay the same when the list grows or is
        // reordered; views keep plain pointers to them.
        auto card = std::make_shared<SkribCard>();
        card->question.fontSize = newQuestionFontSize_;
        card->answer.fontSize = newAnswerFontSize_;
        settledCards().append(std::move(card));
    });
    emit cardsChanged();
    emit fontsChanged();
}

void EditorController::moveCard(const SkribCard* card, int delta) {
    const int from = indexOf(card);
    const int to = from + delta;
    // With three cards, moving index 2 by 1 gives 3 and is refused, as is moving index 0 by -1. An
    // unknown card has from at -1 and stops here too.
    if (busy_ || from < 0 || to < 0 || to >= settledCards().size()) return;
    changed([&] { settledCards().move(from, to); });
    emit cardsChanged();
}

AsyncTask<void> EditorController::removeCard(const SkribCard* card) {
    const int index = indexOf(card);
    if (busy_ || index < 0) co_return;
    const QString message =
        QStringLiteral("Kartica ") + QString::number(index + 1) + QStringLiteral(" uklonit će se iz ovog skupa.");
    // A weak pointer outlasts the wait for the answer: if the card goes meanwhile, lock gives
    // null, whereas a plain address might by then belong to another card.
    const std::weak_ptr<SkribCard> target = settledCards()[index];
    const QFuture<bool> asked =
        prompts_.confirm(QStringLiteral("Obrisati karticu?"), message, QStringLiteral("Obriši"));
    // A question that ends without an answer counts as no.
    const bool yes = (co_await unlessDropped(this, asked)).value_or(false);
    const std::shared_ptr<SkribCard> held = target.lock();
    if (!yes || !held || busy_) co_return;
    // Looked up again because the card may have moved while the question was open; the index in
    // the message can be out of date.
    const int at = indexOf(held.get());
    if (at < 0) co_return;
    changed([&] { settledCards().removeAt(at); });
    emit cardsChanged();
    emit fontsChanged();
}

// ---- Sides ----

void EditorController::setSideText(const SkribCard* card, bool answer, const QString& text, const BoldRanges& ranges) {
    SkribCard* const target = editable(card);
    if (!target) return;
    // Text and ranges change together, since the ranges are positions in that text. No sideChanged
    // is emitted, so an edit of the text does not ask for the side to be refreshed.
    changed([&] {
        side(*target, answer).text = text;
        side(*target, answer).boldRanges = ranges;
    });
}

void EditorController::removeSideImage(const SkribCard* card, bool answer) {
    SkribCard* const target = editable(card);
    if (busy_ || !target) return;
    // The type goes with the bytes, so no type is left describing a picture that is gone.
    changed([&] {
        side(*target, answer).image = SharedBytes();
        side(*target, answer).mime.reset();
    });
    emit sideChanged(card, answer);
}

void EditorController::removeSideAudio(const SkribCard* card, bool answer) {
    SkribCard* const target = editable(card);
    if (busy_ || !target) return;
    changed([&] {
        side(*target, answer).audio = SharedBytes();
        side(*target, answer).audioType.reset();
    });
    emit sideChanged(card, answer);
}

void EditorController::setSideMedia(const SkribCard* card, bool answer, const CardSide& media, bool image) {
    SkribCard* const target = editable(card);
    if (!target) return;
    // `image` selects which half of `media` is taken, and the side's other medium stays as it was.
    changed([&] {
        CardSide& s = side(*target, answer);
        if (image) {
            s.image = media.image;
            s.mime = media.mime;
        } else {
            s.audio = media.audio;
            s.audioType = media.audioType;
        }
    });
    emit sideChanged(card, answer);
}

// ---- Saving ----

void EditorController::dropped() {
    // The store's worker stopped before the write was done: a failure like any other to the user.
    fail(std::make_exception_ptr(AbandonedOperation()));
}

// Attaches the error handling and returns the same future, so a caller can still wait for the step
// itself.
QFuture<void> EditorController::reported(const QFuture<void>& step) {
    onFailure(this, step, [this](const std::exception_ptr& failure) { fail(failure); });
    return step;
}

QFuture<void> EditorController::save() {
    if (busy_) return QtFuture::makeReadyFuture();
    // An existing deck without changes is not written again: a new time would change its revision
    // and end its study run for nothing.
    if (!isNew_ && !dirty_) {
        // Set before closed(), because requestClose lets the page go only once this flag is true
        // and would otherwise ask or refuse.
        allowPop_ = true;
        emit stateChanged();
        closed();
        return QtFuture::makeReadyFuture();
    }
    setBusy(true);
    return reported(write());
}

AsyncTask<void> EditorController::write() {
    deck_.title = text::trim(deck_.title);
    deck_.updatedAt = UtcTime::now();
    const SkribDocument document = workingCopy();
    // A document that fails validation throws here, before anything is written; the failure
    // reaches the user through reported, which also ends busy.
    document.validate(true);
    const QFuture<void> written = repository_.saveAndFile(document, categories_->toFile());
    if (!co_await unlessDropped(this, written)) {
        dropped();
        co_return;
    }
    // The flags are set directly rather than through setBusy, so one stateChanged shows them
    // together and listeners never see an idle editor that may not close yet.
    dirty_ = false;
    busy_ = false;
    allowPop_ = true;
    emit stateChanged();
    closed();
}

QFuture<void> EditorController::saveAsCopy() {
    // A deck not yet saved has no original beside which a copy could stand.
    if (busy_ || isNew_) return QtFuture::makeReadyFuture();
    setBusy(true);
    return reported(writeCopy());
}

AsyncTask<void> EditorController::writeCopy() {
    deck_.title = text::trim(deck_.title);
    const SkribDocument document = workingCopy();
    document.validate(true);
    // copyAsNew makes the copy a deck of its own, so the original in the store is not overwritten.
    SkribDocument copy = document.copyAsNew();
    if (writtenCopy_) {
        // An earlier attempt wrote its copy before failing: this one replaces it.
        copy.id = writtenCopy_->id;
        copy.createdAt = writtenCopy_->createdAt;
    }
    const QFuture<void> written = repository_.saveAndFile(copy, categories_->toFile());
    bool finished = false;
    try {
        finished = co_await unlessDropped(this, written);
    } catch (const DeckNotFiledError&) {
        // Written but not filed: a retry writes over this copy instead of adding another.
        SkribDocument stub;
        stub.id = copy.id;
        stub.createdAt = copy.createdAt;
        // Only the id and creation time are needed to aim the next attempt at the same stored
        // deck. The content is taken afresh from the working copy.
        writtenCopy_ = stub;
        // Thrown on so that the user still hears of the failure; catching it serves only to
        // remember the copy.
        throw;
    }
    if (!finished) {
        dropped();
        co_return;
    }
    busy_ = false;
    // The editor may close although the original's changes were not saved to it, as they now live
    // in the copy.
    allowPop_ = true;
    emit stateChanged();
    closed();
}

// ---- Leaving ----

AsyncTask<void> EditorController::askDiscard(std::function<void()> discarded) {
    // asking_ keeps a second attempt to leave from opening another question over the first.
    if (busy_ || asking_) co_return;
    asking_ = true;
    const QFuture<bool> asked = prompts_.confirm(kDiscardTitle, kDiscardMessage, kDiscardAction);
    const bool yes = (co_await unlessDropped(this, asked)).value_or(false);
    asking_ = false;
    if (!yes) co_return;
    allowPop_ = true;
    emit stateChanged();
    // Runs after allowPop_ is set, so a close made by the callback goes through without asking
    // again.
    if (discarded) discarded();
}

void EditorController::leave() {
    if (busy_) return;
    // Without changes there is nothing to lose, so the page closes without a question.
    if (!dirty_) {
        allowPop_ = true;
        emit stateChanged();
        closed();
        return;
    }
    askDiscard([this] { closed(); });
}

void EditorController::requestClose() {
    // After a save or a confirmed discard the close goes straight through. Otherwise leave
    // decides, and while busy the request is dropped.
    if (allowPop_) {
        closed();
        return;
    }
    if (busy_) return;
    leave();
}
