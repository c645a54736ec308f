#include "ui/editor/editor_controller.h"

#include "data/async/async_task.h"
#include "data/host/card_audio.h"
#include "data/store/library_repository.h"
#include "domain/category_rules.h"
#include "domain/format_error.h"
#include "domain/text.h"

#include <QSet>

#include <cmath>
#include <memory>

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

AsyncTask<void> EditorController::loadOrganization() {
    try {
        organization_ = co_await whileAlive(this, repository_.organization());
        if (selectedCategoryId_ != unfiled && !organization_.category(selectedCategoryId_))
            selectedCategoryId_ = unfiled;
    } catch (...) {
        // Silent, like a read that ends without a tree: the choice offers "Nerazvrstano" alone and
        // the preselected category stays.
    }
    loadingOrganization_ = false;
    emit organizationChanged();
    emit stateChanged();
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
    const std::optional<category_rules::Problem> problem =
        category_rules::newCategoryProblem(organization, parentId, name);
    if (!problem) return std::nullopt;
    switch (*problem) {
    case category_rules::Problem::BlankName: return QStringLiteral("Upiši naziv.");
    case category_rules::Problem::NameTooLong: return QStringLiteral("Naziv kategorije mora imati 1–100 znakova.");
    case category_rules::Problem::DuplicateName: return QStringLiteral("Ovaj naziv već postoji na odabranoj razini.");
    case category_rules::Problem::ParentMissing:
    case category_rules::Problem::CategoryMissing:
    case category_rules::Problem::ParentInside: return QStringLiteral("Nadređena kategorija više ne postoji.");
    }
    return std::nullopt;
}

AsyncTask<void> EditorController::createCategory(int level) {
    if (busy_ || loadingOrganization_) co_return;
    const QList<FlatCategory> candidates = parentCandidates(level);
    if (level > 0 && candidates.isEmpty()) {
        prompts_.showError(std::make_exception_ptr(FormatError(
            level == 1 ? QStringLiteral("Najprije napravi područje.") : QStringLiteral("Najprije napravi temu u području."))));
        co_return;
    }
    std::optional<QString> preset;
    if (level > 0) {
        preset = candidates.first().category.id();
        for (const FlatCategory& c : candidates)
            if (c.category.id() == selectedCategoryId_) preset = selectedCategoryId_;
    }
    std::optional<NewCategoryAnswer> answer;
    try {
        answer = co_await whileAlive(this, prompts_.askNewCategory(level, candidates, preset),
                                     std::optional<NewCategoryAnswer>());
    } catch (...) {
    }
    if (!answer || busy_) co_return;
    setBusy(true);
    const NewCategoryAnswer request = *answer;
    // Read, changed and written in one operation of the store, on its worker: a filing written
    // meanwhile is kept. The tree as written comes back here for the choice.
    struct Made {
        LibraryOrganization tree;
        QString id;
    };
    const auto made = std::make_shared<Made>();
    const auto change = [request, made](LibraryOrganization tree) {
        if (const auto error = newCategoryError(tree, request.parentId, request.name)) throw FormatError(*error);
        LibraryCategory::Fields fields;
        fields.parentId = request.parentId;
        const LibraryCategory category(text::trim(request.name),
                                       category_rules::nextSortOrder(tree, request.parentId), fields);
        tree.categories.append(category);
        made->tree = tree;
        made->id = category.id();
        return tree;
    };
    try {
        const QFuture<void> written = repository_.changeOrganization(change);
        co_await whileAlive(this, written);
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    changed([&] {
        organization_ = made->tree;
        selectedCategoryId_ = made->id;
        busy_ = false;
    });
    emit organizationChanged();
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
AsyncTask<void> EditorController::cropCover(CardSide picture) {
    try {
        const QFuture<std::optional<CardSide>> cropping = prompts_.crop(picture);
        const std::optional<CardSide> cropped = co_await whileAlive(this, cropping, std::optional<CardSide>());
        storeCover(cropped);
    } catch (...) {
        prompts_.showError(std::current_exception());
    }
    setBusy(false);
}

AsyncTask<void> EditorController::pickCover() {
    if (busy_) co_return;
    setBusy(true);
    std::optional<CardSide> picture;
    try {
        const QFuture<std::optional<CardSide>> picked = transfer_.pickImage();
        picture = co_await whileAlive(this, picked, std::optional<CardSide>());
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    if (!picture) {
        setBusy(false);
        co_return;
    }
    cropCover(*picture);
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

AsyncTask<void> EditorController::pickCoverFromCard() {
    if (busy_) co_return;
    const QList<CardImage> images = cardImages();
    if (images.isEmpty()) {
        prompts_.showError(std::make_exception_ptr(FormatError(QStringLiteral("Ovaj skup još nema slika u karticama."))));
        co_return;
    }
    const std::optional<CardImage> image =
        co_await whileAlive(this, prompts_.chooseCardImage(images), std::optional<CardImage>());
    if (!image) co_return;
    CardSide picture;
    picture.image = image->image;
    picture.mime = image->mime;
    // The crop dialog shows its own failures.
    const QFuture<std::optional<CardSide>> cropping = prompts_.crop(picture);
    const std::optional<CardSide> cropped = co_await whileAlive(this, cropping, std::optional<CardSide>());
    storeCover(cropped);
}

AsyncTask<void> EditorController::pickCoverFromWeb() {
    if (busy_) co_return;
    const std::optional<QString> address =
        co_await whileAlive(this, prompts_.askImageUrl(), std::optional<QString>());
    if (!address || address->isEmpty() || busy_) co_return;
    setBusy(true);
    CardSide picture;
    try {
        picture = co_await whileAlive(this, transfer_.downloadImage(*address));
    } catch (const AbandonedOperation&) {
        setBusy(false);
        co_return;
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    cropCover(picture);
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

AsyncTask<void> EditorController::removeCard(const SkribCard* card) {
    const int index = indexOf(card);
    if (busy_ || index < 0) co_return;
    const QString message =
        QStringLiteral("Kartica ") + QString::number(index + 1) + QStringLiteral(" uklonit će se iz ovog skupa.");
    const std::weak_ptr<SkribCard> target = cards_[index];
    const QFuture<bool> asked = prompts_.confirm(QStringLiteral("Obrisati karticu?"), message, QStringLiteral("Obriši"));
    const bool yes = co_await whileAlive(this, asked, false);
    const std::shared_ptr<SkribCard> held = target.lock();
    if (!yes || !held || busy_) co_return;
    const int at = indexOf(held.get());
    if (at < 0) co_return;
    changed([&] { cards_.removeAt(at); });
    emit cardsChanged();
    emit fontsChanged();
}

// ---- Sides ----

void EditorController::setSideText(SkribCard* card, bool answer, const QString& text, const BoldRanges& ranges) {
    if (!holds(card)) return;
    changed([&] {
        side(card, answer).text = text;
        side(card, answer).boldRanges = ranges;
    });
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

AsyncTask<void> EditorController::pickSideImage(SkribCard* card, bool answer) {
    return pickSideMedia(card, answer, true);
}

AsyncTask<void> EditorController::pickSideAudio(SkribCard* card, bool answer) {
    return pickSideMedia(card, answer, false);
}

// A picked picture goes through the crop dialog, a picked clip through the trim dialog, before the
// side takes it; a side removed meanwhile takes nothing.
AsyncTask<void> EditorController::pickSideMedia(SkribCard* card, bool answer, bool picture) {
    if (busy_ || !holds(card)) co_return;
    setBusy(true);
    const std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    std::optional<CardSide> media;
    try {
        const QFuture<std::optional<CardSide>> picked = picture ? transfer_.pickImage() : transfer_.pickAudio();
        media = co_await whileAlive(this, picked, std::optional<CardSide>());
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    if (!media) {
        setBusy(false);
        co_return;
    }
    try {
        const QFuture<std::optional<CardSide>> refining = picture ? prompts_.crop(*media) : prompts_.editAudio(*media);
        const std::optional<CardSide> refined = co_await whileAlive(this, refining, std::optional<CardSide>());
        if (const auto held = target.lock()) storeSideMedia(held.get(), answer, refined, picture);
    } catch (...) {
        prompts_.showError(std::current_exception());
    }
    setBusy(false);
}

AsyncTask<void> EditorController::recordSideAudio(SkribCard* card, bool answer) {
    if (busy_ || !holds(card)) co_return;
    const std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    // A clip playing anywhere stops before the microphone opens, whether or not that succeeded.
    try {
        co_await whileAlive(this, CardAudio::stopActive());
    } catch (...) {
    }
    const std::optional<CardSide> recorded = co_await whileAlive(this, prompts_.record(), std::optional<CardSide>());
    if (const auto held = target.lock()) storeSideMedia(held.get(), answer, recorded, false);
}

AsyncTask<void> EditorController::editSideAudio(SkribCard* card, bool answer) {
    if (busy_ || !holds(card) || side(card, answer).audio.isNull()) co_return;
    const std::weak_ptr<SkribCard> target = cards_[indexOf(card)];
    const std::optional<CardSide> edited =
        co_await whileAlive(this, prompts_.editAudio(side(card, answer)), std::optional<CardSide>());
    if (const auto held = target.lock()) storeSideMedia(held.get(), answer, edited, false);
}

// ---- Saving ----

AsyncTask<void> EditorController::save() {
    if (busy_) co_return;
    // An existing deck without changes is not written again: a new time would change its revision
    // and end its study run for nothing.
    if (!isNew_ && !dirty_) {
        allowPop_ = true;
        emit stateChanged();
        closed();
        co_return;
    }
    setBusy(true);
    try {
        deck_.title = text::trim(deck_.title);
        deck_.updatedAt = UtcTime::now();
        const SkribDocument document = workingCopy();
        document.validate(true);
        const std::optional<QString> category = categoryToFile();
        co_await whileAlive(this, repository_.saveAndFile(document, category));
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    dirty_ = false;
    busy_ = false;
    allowPop_ = true;
    emit stateChanged();
    closed();
}

AsyncTask<void> EditorController::saveAsCopy() {
    if (busy_ || isNew_) co_return;
    setBusy(true);
    try {
        deck_.title = text::trim(deck_.title);
        const SkribDocument document = workingCopy();
        document.validate(true);
        SkribDocument copy = document.copyAsNew();
        if (writtenCopy_) {
            // An earlier attempt wrote its copy before failing: this one replaces it.
            copy.id = writtenCopy_->id;
            copy.createdAt = writtenCopy_->createdAt;
        }
        const std::optional<QString> category = categoryToFile();
        try {
            co_await whileAlive(this, repository_.saveAndFile(copy, category));
        } catch (const DeckNotFiledError&) {
            SkribDocument stub;
            stub.id = copy.id;
            stub.createdAt = copy.createdAt;
            writtenCopy_ = stub;
            throw;
        }
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    busy_ = false;
    allowPop_ = true;
    emit stateChanged();
    closed();
}

// ---- Leaving ----

AsyncTask<void> EditorController::askDiscard(std::function<void()> discarded) {
    if (busy_ || asking_) co_return;
    asking_ = true;
    const bool yes = co_await whileAlive(this, prompts_.confirm(kDiscardTitle, kDiscardMessage, kDiscardAction), false);
    asking_ = false;
    if (!yes) co_return;
    allowPop_ = true;
    emit stateChanged();
    if (discarded) discarded();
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
