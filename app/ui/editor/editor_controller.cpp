#include "ui/editor/editor_controller.h"

#include "data/host/card_audio.h"
#include "data/store/library_repository.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/shell/future_watch.h"

#include <QSet>

#include <cmath>

namespace {

const QString kDiscardTitle = QStringLiteral("Odbaciti promjene?");
const QString kDiscardMessage = QStringLiteral("Promjene od posljednjeg spremanja neće biti sačuvane.");
const QString kDiscardAction = QStringLiteral("Odbaci");

}  // namespace

EditorController::EditorController(LibraryRepository& repository, std::optional<SkribDocument> document,
                                   std::optional<QString> categoryId, DocumentTransfer transfer,
                                   EditorPrompts& prompts, QObject* parent)
    : QObject(parent), repository_(repository), transfer_(std::move(transfer)), prompts_(prompts),
      isNew_(!document.has_value()), selectedCategoryId_(categoryId.value_or(unfiled)) {
    if (document) {
        deck_ = document->copy();
    } else {
        deck_ = SkribDocument();
        deck_.cards.append(SkribCard());
    }
    cards_.reserve(deck_.cards.size());
    for (SkribCard& card : deck_.cards) cards_.append(std::make_shared<SkribCard>(std::move(card)));
    deck_.cards.clear();
    loadOrganization();
}

EditorController::~EditorController() = default;

SkribDocument EditorController::workingCopy() const {
    SkribDocument copy = deck_;
    copy.cards.reserve(cards_.size());
    for (const auto& card : cards_) copy.cards.append(*card);
    return copy;
}

void EditorController::changed(const std::function<void()>& change) {
    if (change) change();
    dirty_ = true;
    emit stateChanged();
}

void EditorController::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit stateChanged();
}

void EditorController::fail(const std::exception_ptr& error) {
    setBusy(false);
    prompts_.showError(error);
}

void EditorController::closed() {
    prompts_.closeAfterFrame();
}

// ---- The category tree ----

void EditorController::loadOrganization() {
    whenFinished(repository_.organization(), this, [this](const QFuture<LibraryOrganization>& future) {
        try {
            // A read that ends without a tree counts as a failed one.
            if (std::optional<LibraryOrganization> read = resultOf(future)) {
                organization_ = std::move(*read);
                if (selectedCategoryId_ != unfiled && !organization_.category(selectedCategoryId_))
                    selectedCategoryId_ = unfiled;
            }
        } catch (...) {
            // Silent: the choice offers "Nerazvrstano" alone and the preselected category stays.
        }
        loadingOrganization_ = false;
        emit organizationChanged();
        emit stateChanged();
    });
}

std::optional<QString> EditorController::categoryToFile() const {
    if (selectedCategoryId_ == unfiled) return std::nullopt;
    return selectedCategoryId_;
}

void EditorController::selectCategory(const QString& id) {
    if (id == selectedCategoryId_) return;
    changed([&] { selectedCategoryId_ = id; });
}

QList<FlatCategory> EditorController::parentCandidates(int level) const {
    QList<FlatCategory> candidates;
    if (level <= 0) return candidates;
    for (const FlatCategory& entry : organization_.flattened())
        if ((level == 1 && entry.depth == 0) || (level >= 2 && entry.depth >= 1)) candidates.append(entry);
    return candidates;
}

std::optional<QString> EditorController::newCategoryError(const LibraryOrganization& organization,
                                                          const std::optional<QString>& parentId,
                                                          const QString& name) {
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty()) return QStringLiteral("Upiši naziv.");
    const QString lower = trimmed.toLower();
    for (const LibraryCategory& category : organization.categories)
        if (category.parentId() == parentId && category.name().toLower() == lower)
            return QStringLiteral("Ovaj naziv već postoji na odabranoj razini.");
    return std::nullopt;
}

void EditorController::createCategory(int level) {
    if (busy_ || loadingOrganization_) return;
    const QList<FlatCategory> candidates = parentCandidates(level);
    if (level > 0 && candidates.isEmpty()) {
        prompts_.showError(std::make_exception_ptr(FormatError(
            level == 1 ? QStringLiteral("Najprije napravi područje.") : QStringLiteral("Najprije napravi temu u području."))));
        return;
    }
    std::optional<QString> preset;
    if (level > 0) {
        preset = candidates.first().category.id();
        for (const FlatCategory& c : candidates)
            if (c.category.id() == selectedCategoryId_) preset = selectedCategoryId_;
    }
    whenFinished(prompts_.askNewCategory(level, candidates, preset), this,
                 [this](const QFuture<std::optional<NewCategoryAnswer>>& future) {
        std::optional<NewCategoryAnswer> answer;
        try {
            answer = resultOf(future).value_or(std::nullopt);
        } catch (...) {
        }
        if (!answer || busy_) return;
        setBusy(true);
        const NewCategoryAnswer request = *answer;
        whenFinished(repository_.organization(), this, [this, request](const QFuture<LibraryOrganization>& read) {
            LibraryOrganization fresh;
            QString id;
            try {
                // A deep copy: nothing of what the store handed out is changed in place.
                const std::optional<LibraryOrganization> stored = resultOf(read);
                if (!stored) {
                    setBusy(false);
                    return;
                }
                fresh = LibraryOrganization::decode(stored->encode());
                if (request.parentId && !fresh.category(request.parentId))
                    throw FormatError(QStringLiteral("Nadređena kategorija više ne postoji."));
                if (const auto error = newCategoryError(fresh, request.parentId, request.name))
                    throw FormatError(*error);
                qint64 siblings = 0;
                for (const LibraryCategory& c : fresh.categories)
                    if (c.parentId() == request.parentId) ++siblings;
                LibraryCategory::Fields fields;
                fields.parentId = request.parentId;
                const LibraryCategory made(text::trim(request.name), siblings, fields);
                id = made.id();
                fresh.categories.append(made);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            whenFinished(repository_.saveOrganization(fresh), this, [this, fresh, id](const QFuture<void>& saved) {
                try {
                    checkFinished(saved);
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
                changed([&] {
                    organization_ = fresh;
                    selectedCategoryId_ = id;
                    busy_ = false;
                });
                emit organizationChanged();
            });
        });
    });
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
    emit fieldChanged(which);
}

void EditorController::removeCover() {
    if (busy_) return;
    changed([&] {
        deck_.thumbnail = SharedBytes();
        deck_.thumbnailMime.reset();
    });
    emit coverChanged();
}

void EditorController::storeCover(const std::optional<CardSide>& cropped) {
    if (!cropped || cropped->image.isNull()) return;
    changed([&] {
        deck_.thumbnail = cropped->image;
        deck_.thumbnailMime = cropped->mime;
    });
    emit coverChanged();
}

// Crops a picked or downloaded cover and stores it; clears busy when done.
void EditorController::cropCover(const CardSide& picture) {
    whenFinished(prompts_.crop(picture), this, [this](const QFuture<std::optional<CardSide>>& cropped) {
        try {
            storeCover(resultOf(cropped).value_or(std::nullopt));
        } catch (...) {
            prompts_.showError(std::current_exception());
        }
        setBusy(false);
    });
}

void EditorController::pickCover() {
    if (busy_) return;
    setBusy(true);
    whenFinished(transfer_.pickImage(), this, [this](const QFuture<std::optional<CardSide>>& picked) {
        std::optional<CardSide> picture;
        try {
            picture = resultOf(picked).value_or(std::nullopt);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        if (!picture) {
            setBusy(false);
            return;
        }
        cropCover(*picture);
    });
}

QList<CardImage> EditorController::cardImages() const {
    QList<CardImage> images;
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        const QString position = QStringLiteral("Kartica ") + QString::number(i + 1);
        const SkribCard& card = *cards_[i];
        if (!card.question.image.isNull() && card.question.mime)
            images.append({card.question.image, *card.question.mime, position + QStringLiteral(" · pitanje")});
        if (!card.answer.image.isNull() && card.answer.mime)
            images.append({card.answer.image, *card.answer.mime, position + QStringLiteral(" · odgovor")});
    }
    return images;
}

void EditorController::pickCoverFromCard() {
    if (busy_) return;
    const QList<CardImage> images = cardImages();
    if (images.isEmpty()) {
        prompts_.showError(std::make_exception_ptr(FormatError(QStringLiteral("Ovaj skup još nema slika u karticama."))));
        return;
    }
    whenFinished(prompts_.chooseCardImage(images), this, [this](const QFuture<std::optional<CardImage>>& chosen) {
        std::optional<CardImage> image = resultOf(chosen).value_or(std::nullopt);
        if (!image) return;
        CardSide picture;
        picture.image = image->image;
        picture.mime = image->mime;
        // The crop dialog shows its own failures.
        whenFinished(prompts_.crop(picture), this, [this](const QFuture<std::optional<CardSide>>& cropped) {
            storeCover(resultOf(cropped).value_or(std::nullopt));
        });
    });
}

void EditorController::pickCoverFromWeb() {
    if (busy_) return;
    whenFinished(prompts_.askImageUrl(), this, [this](const QFuture<std::optional<QString>>& asked) {
        const std::optional<QString> address = resultOf(asked).value_or(std::nullopt);
        if (!address || address->isEmpty() || busy_) return;
        setBusy(true);
        whenFinished(transfer_.downloadImage(*address), this, [this](const QFuture<CardSide>& downloaded) {
            std::optional<CardSide> picture;
            try {
                picture = resultOf(downloaded);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            if (!picture) {
                setBusy(false);
                return;
            }
            cropCover(*picture);
        });
    });
}

// ---- Font sizes ----

EditorController::FontRow EditorController::fontRow(bool answer) const {
    QSet<double> sizes;
    for (const auto& card : cards_) {
        sizes.insert(effectiveSize(answer ? card->answer : card->question));
        if (sizes.size() > 1) break;
    }
    FontRow row;
    if (sizes.size() == 1) {
        row.value = *sizes.begin();
    } else {
        row.value = newFontSize(answer).value_or(defaultFontSize);
        row.mixed = !sizes.isEmpty();
    }
    return row;
}

void EditorController::setAllFontSizes(bool answer, double size) {
    if (busy_) return;
    changed([&] {
        (answer ? newAnswerFontSize_ : newQuestionFontSize_) = size;
        for (const auto& card : cards_) side(card.get(), answer).fontSize = size;
    });
    emit fontsChanged();
}

void EditorController::resetAllFontSizes() {
    if (busy_) return;
    changed([&] {
        newQuestionFontSize_.reset();
        newAnswerFontSize_.reset();
        for (const auto& card : cards_) {
            card->question.fontSize.reset();
            card->answer.fontSize.reset();
        }
    });
    emit fontsChanged();
}

void EditorController::setSideFontSize(SkribCard* card, bool answer, std::optional<double> size) {
    if (busy_ || !holds(card)) return;
    changed([&] { side(card, answer).fontSize = size; });
    emit sideChanged(card, answer);
    emit fontsChanged();
}

// ---- Cards ----

int EditorController::indexOf(const SkribCard* card) const {
    for (qsizetype i = 0; i < cards_.size(); ++i)
        if (cards_[i].get() == card) return int(i);
    return -1;
}

void EditorController::addCard() {
    if (!canAddCard()) return;
    changed([&] {
        auto card = std::make_shared<SkribCard>();
        card->question.fontSize = newQuestionFontSize_;
        card->answer.fontSize = newAnswerFontSize_;
        cards_.append(std::move(card));
    });
    emit cardsChanged();
    emit fontsChanged();
}

void EditorController::moveCard(const SkribCard* card, int delta) {
    const int from = indexOf(card);
    const int to = from + delta;
    if (busy_ || from < 0 || to < 0 || to >= cards_.size()) return;
    changed([&] { cards_.move(from, to); });
    emit cardsChanged();
}

void EditorController::removeCard(const SkribCard* card) {
    const int index = indexOf(card);
    if (busy_ || index < 0) return;
    const QString message =
        QStringLiteral("Kartica ") + QString::number(index + 1) + QStringLiteral(" uklonit će se iz ovog skupa.");
    std::weak_ptr<SkribCard> target = cards_[index];
    whenFinished(prompts_.confirm(QStringLiteral("Obrisati karticu?"), message, QStringLiteral("Obriši")), this,
                 [this, target](const QFuture<bool>& answered) {
        const std::shared_ptr<SkribCard> card = target.lock();
        if (!resultOf(answered).value_or(false) || !card || busy_) return;
        const int at = indexOf(card.get());
        if (at < 0) return;
        changed([&] { cards_.removeAt(at); });
        emit cardsChanged();
        emit fontsChanged();
    });
}

// ---- Sides ----

void EditorController::sideTextChanged() {
    changed({});
}

void EditorController::removeSideImage(SkribCard* card, bool answer) {
    if (busy_ || !holds(card)) return;
    changed([&] {
        side(card, answer).image = SharedBytes();
        side(card, answer).mime.reset();
    });
    emit sideChanged(card, answer);
}

void EditorController::removeSideAudio(SkribCard* card, bool answer) {
    if (busy_ || !holds(card)) return;
    changed([&] {
        side(card, answer).audio = SharedBytes();
        side(card, answer).audioType.reset();
    });
    emit sideChanged(card, answer);
}

void EditorController::storeSideMedia(SkribCard* card, bool answer, const std::optional<CardSide>& media, bool image) {
    if (!media || !holds(card)) return;
    changed([&] {
        CardSide& s = side(card, answer);
        if (image) {
            s.image = media->image;
            s.mime = media->mime;
        } else {
            s.audio = media->audio;
            s.audioType = media->audioType;
        }
    });
    emit sideChanged(card, answer);
}

void EditorController::pickSideImage(SkribCard* card, bool answer) {
    pickSideMedia(card, answer, true);
}

void EditorController::pickSideAudio(SkribCard* card, bool answer) {
    pickSideMedia(card, answer, false);
}

// A picked picture goes through the crop dialog, a picked clip through the trim dialog, before the
// side takes it; a side removed meanwhile takes nothing.
void EditorController::pickSideMedia(SkribCard* card, bool answer, bool picture) {
    if (busy_ || !holds(card)) return;
    setBusy(true);
    std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    const auto picking = picture ? transfer_.pickImage() : transfer_.pickAudio();
    whenFinished(picking, this, [this, target, answer, picture](const QFuture<std::optional<CardSide>>& picked) {
        std::optional<CardSide> media;
        try {
            media = resultOf(picked).value_or(std::nullopt);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        if (!media) {
            setBusy(false);
            return;
        }
        const auto refining = picture ? prompts_.crop(*media) : prompts_.editAudio(*media);
        whenFinished(refining, this, [this, target, answer, picture](const QFuture<std::optional<CardSide>>& refined) {
            try {
                const std::optional<CardSide> result = resultOf(refined).value_or(std::nullopt);
                if (const auto card = target.lock()) storeSideMedia(card.get(), answer, result, picture);
            } catch (...) {
                prompts_.showError(std::current_exception());
            }
            setBusy(false);
        });
    });
}

void EditorController::recordSideAudio(SkribCard* card, bool answer) {
    if (busy_ || !holds(card)) return;
    std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    // A clip playing anywhere stops before the microphone opens.
    whenFinished(CardAudio::stopActive(), this, [this, target, answer](const QFuture<void>&) {
        whenFinished(prompts_.record(), this, [this, target, answer](const QFuture<std::optional<CardSide>>& recorded) {
            const std::optional<CardSide> result = resultOf(recorded).value_or(std::nullopt);
            if (const auto card = target.lock()) storeSideMedia(card.get(), answer, result, false);
        });
    });
}

void EditorController::editSideAudio(SkribCard* card, bool answer) {
    if (busy_ || !holds(card) || side(card, answer).audio.isNull()) return;
    std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    whenFinished(prompts_.editAudio(side(card, answer)), this,
                 [this, target, answer](const QFuture<std::optional<CardSide>>& edited) {
        const std::optional<CardSide> result = resultOf(edited).value_or(std::nullopt);
        if (const auto card = target.lock()) storeSideMedia(card.get(), answer, result, false);
    });
}

// ---- Saving ----

void EditorController::save() {
    if (busy_) return;
    // An existing deck without changes is not written again: a new time would change its revision
    // and end its study run for nothing.
    if (!isNew_ && !dirty_) {
        allowPop_ = true;
        emit stateChanged();
        closed();
        return;
    }
    setBusy(true);
    SkribDocument document;
    try {
        deck_.title = text::trim(deck_.title);
        deck_.updatedAt = UtcTime::now();
        document = workingCopy();
        document.validate(true);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const QString id = document.id;
    const std::optional<QString> category = categoryToFile();
    whenFinished(repository_.save(document), this, [this, id, category](const QFuture<void>& written) {
        try {
            checkFinished(written);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        whenFinished(repository_.assignDocument(id, category), this, [this](const QFuture<void>& filed) {
            try {
                checkFinished(filed);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            dirty_ = false;
            busy_ = false;
            allowPop_ = true;
            emit stateChanged();
            closed();
        });
    });
}

void EditorController::saveAsCopy() {
    if (busy_ || isNew_) return;
    setBusy(true);
    SkribDocument copy;
    try {
        deck_.title = text::trim(deck_.title);
        const SkribDocument document = workingCopy();
        document.validate(true);
        copy = document.copyAsNew();
        if (writtenCopy_) {
            // An earlier attempt wrote its copy before failing: this one replaces it.
            copy.id = writtenCopy_->id;
            copy.createdAt = writtenCopy_->createdAt;
        }
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const std::optional<QString> category = categoryToFile();
    whenFinished(repository_.save(copy), this, [this, copy, category](const QFuture<void>& written) {
        try {
            checkFinished(written);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        SkribDocument stub;
        stub.id = copy.id;
        stub.createdAt = copy.createdAt;
        writtenCopy_ = stub;
        whenFinished(repository_.assignDocument(copy.id, category), this, [this](const QFuture<void>& filed) {
            try {
                checkFinished(filed);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            busy_ = false;
            allowPop_ = true;
            emit stateChanged();
            closed();
        });
    });
}

// ---- Leaving ----

void EditorController::askDiscard(const std::function<void()>& discarded) {
    if (busy_ || asking_) return;
    asking_ = true;
    whenFinished(prompts_.confirm(kDiscardTitle, kDiscardMessage, kDiscardAction), this,
                 [this, discarded](const QFuture<bool>& answered) {
        asking_ = false;
        if (!resultOf(answered).value_or(false)) return;
        allowPop_ = true;
        emit stateChanged();
        if (discarded) discarded();
    });
}

void EditorController::leave() {
    if (busy_) return;
    if (!dirty_) {
        allowPop_ = true;
        emit stateChanged();
        closed();
        return;
    }
    askDiscard([this] { closed(); });
}

void EditorController::requestClose() {
    if (allowPop_) {
        closed();
        return;
    }
    if (busy_) return;
    leave();
}
