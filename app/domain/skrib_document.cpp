#include "domain/skrib_document.h"

#include "domain/bold_ranges.h"
#include "domain/document_file.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/legacy_json_stream.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

namespace {

Json legacyMedium(const SharedBytes& bytes, const std::optional<QString>& mime) {
    Json medium = Json::object();
    medium["mime"] = mime ? Json(jsonUtf8(*mime)) : Json(nullptr);
    const QByteArray base64 = bytes.checkedBytes().toBase64();
    medium["base64"] = std::string(base64.constData(), static_cast<size_t>(base64.size()));
    return medium;
}

int legacyVersion(const SkribDocument& document) {
    if (document.thumbnail) return 3;
    for (const SkribCard& card : document.cards)
        if (card.question.audio || card.answer.audio) return 2;
    return 1;
}

// Views of a deck's card ids in a table with open addressing, at most half full: Qt's string hash
// and a node for each id cost more than the rest of a deck's checks.
class CardIdSet {
public:
    explicit CardIdSet(qsizetype count) : slots_(std::bit_ceil(2 * static_cast<size_t>(count) + 1)) {}
    // False when the id is there already. Ids are never empty (they are checked first), so an
    // empty slot is a null view.
    bool insert(QStringView id) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::u16string_view>{}(std::u16string_view(id.utf16(), size_t(id.size()))) & mask;;
             i = (i + 1) & mask) {
            QStringView& slot = slots_[i];
            if (slot.isNull()) {
                slot = id;
                return true;
            }
            if (slot == id) return false;
        }
    }

private:
    std::vector<QStringView> slots_;
};

void checkSide(const CardSide& side, bool requireContent) {
    validateBoldRanges(side.text, side.boldRanges);
    if (side.fontSize && !(std::isfinite(*side.fontSize) && *side.fontSize >= 12 && *side.fontSize <= 64))
        fail(QStringLiteral("Veličina slova mora biti između 12 i 64."));
    if (side.text.size() > kMaxSideText) fail(QStringLiteral("Tekst je predugačak."));
    if (requireContent && text::isBlank(side.text) && !side.image && !side.audio)
        fail(QStringLiteral("Svako pitanje i odgovor treba tekst, sliku ili zvučni zapis."));
    if (side.image && (!side.mime || imageMime(side.image) != side.mime)) fail(QStringLiteral("Neispravna slika."));
    if (side.audio && (!side.audioType || audioMime(side.audio) != side.audioType))
        fail(QStringLiteral("Neispravan zvučni zapis ili datoteka veća od 10 MB."));
}

}  // namespace

// ---- JSON model

Json CardSide::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["text"] = jsonUtf8(text);
    if (!boldRanges.isEmpty()) {
        Json ranges = Json::array();
        ranges.get_ref<Json::array_t&>().reserve(static_cast<size_t>(boldRanges.size()));
        for (const BoldRange& range : boldRanges) {
            Json r = Json::object();
            r["start"] = range.start;
            r["end"] = range.end;
            ranges.push_back(std::move(r));
        }
        json["boldRanges"] = std::move(ranges);
    }
    if (fontSize) {
        // JSON has no text for these; the model only holds them before validation refuses them.
        if (!std::isfinite(*fontSize)) fail(QStringLiteral("Veličina slova mora biti između 12 i 64."));
        json["fontSize"] = *fontSize;
    }
    if (includeMedia) {
        if (image) json["image"] = legacyMedium(image, mime);
        if (audio) json["audio"] = legacyMedium(audio, audioType);
    }
    return json;
}

Json SkribCard::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["id"] = jsonUtf8(id);
    json["question"] = question.toJson(includeMedia);
    json["answer"] = answer.toJson(includeMedia);
    return json;
}

Json SkribDocument::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["format"] = "skribbet";
    json["version"] = legacyVersion(*this);
    json["id"] = jsonUtf8(id);
    json["title"] = jsonUtf8(title);
    json["description"] = jsonUtf8(description);
    json["category"] = jsonUtf8(category);
    json["author"] = jsonUtf8(author);
    json["language"] = jsonUtf8(language);
    if (includeMedia && thumbnail) json["thumbnail"] = legacyMedium(thumbnail, thumbnailMime);
    json["createdAt"] = createdAt.toIso().toStdString();
    json["updatedAt"] = updatedAt.toIso().toStdString();
    Json cardList = Json::array();
    cardList.get_ref<Json::array_t&>().reserve(static_cast<size_t>(cards.size()));
    for (const SkribCard& card : cards) cardList.push_back(card.toJson(includeMedia));
    json["cards"] = std::move(cardList);
    return json;
}

QByteArray SkribDocument::encodeLegacy() const {
    const std::string text = legacyJsonText(*this, true);
    return QByteArray::fromStdString(text);
}

// ---- validation and copies

void SkribDocument::validate(bool requireContent) const {
    validateSkribDocumentFields(*this, requireContent);
    checkSkribArchiveSize(*this);
}

void validateSkribDocumentFields(const SkribDocument& d, bool requireContent) {
    const QString& id = d.id;
    const QString& title = d.title;
    const QList<SkribCard>& cards = d.cards;
    const SharedBytes& thumbnail = d.thumbnail;
    const std::optional<QString>& thumbnailMime = d.thumbnailMime;
    if (!isValidId(id)) fail(QStringLiteral("Neispravan identifikator."));
    if (text::isBlank(title) || title.size() > 200) fail(QStringLiteral("Upiši naslov (najviše 200 znakova)."));
    if (cards.size() > kMaxCards || (requireContent && cards.isEmpty()))
        fail(QStringLiteral("Skup mora sadržavati 1–2000 kartica."));
    if (d.description.size() > 10000 || d.category.size() > 200 || d.author.size() > 200 || d.language.size() > 40)
        fail(QStringLiteral("Metapodaci su predugački."));
    if (thumbnail && (!thumbnailMime || imageMime(thumbnail) != thumbnailMime))
        fail(QStringLiteral("Neispravna naslovna slika."));
    // One pass in card order, so the first fault named is the first card's. Views of the ids, so
    // no id is copied: every listing checks every card of the library.
    CardIdSet seen(cards.size());
    for (const SkribCard& card : cards) {
        if (!isValidId(card.id)) fail(QStringLiteral("Neispravan identifikator."));
        if (!seen.insert(card.id)) fail(QStringLiteral("Ponovljeni identifikator kartice."));
        checkSide(card.question, requireContent);
        checkSide(card.answer, requireContent);
    }
}

namespace {

bool keepsItsText(const QString& s) { return !text::hasUnpairedSurrogate(s); }
bool keepsItsText(const std::optional<QString>& s) { return !s || keepsItsText(*s); }
bool keepsItsTime(const UtcTime& t) { return UtcTime::parseIso(t.toIso()) == t; }

bool sideReadsBackAsItIs(const CardSide& side) {
    return keepsItsText(side.text) && keepsItsText(side.mime) && keepsItsText(side.audioType) &&
           side.image.size() <= kMaxImageBytes && side.audio.size() <= kMaxAudioBytes &&
           // A type is written only beside its medium.
           (side.image || !side.mime) && (side.audio || !side.audioType) && side.boldRanges.size() <= kMaxBoldRanges &&
           mergeBoldRanges(side.boldRanges) == side.boldRanges;
}

// Whether writing the deck's file and reading it back gives the deck as it is: it passes
// validation, and nothing in it is changed on the way (unpaired surrogates, unmerged bold
// ranges, a type without its medium, a time the text form cannot hold).
bool readsBackAsItIs(const SkribDocument& d) {
    try {
        d.validate(false);
    } catch (const FormatError&) {
        return false;  // the round trip gives the reader's own sentence
    }
    if (!keepsItsText(d.id) || !keepsItsText(d.title) || !keepsItsText(d.description) || !keepsItsText(d.category) ||
        !keepsItsText(d.author) || !keepsItsText(d.language) || !keepsItsText(d.thumbnailMime) ||
        d.thumbnail.size() > kMaxImageBytes || (!d.thumbnail && d.thumbnailMime) || !keepsItsTime(d.createdAt) ||
        !keepsItsTime(d.updatedAt))
        return false;
    for (const SkribCard& card : d.cards)
        if (!keepsItsText(card.id) || !sideReadsBackAsItIs(card.question) || !sideReadsBackAsItIs(card.answer))
            return false;
    return true;
}

// Buffers of its own for every medium, one for each content, as reading a file gives them;
// the bytes themselves (or the ranges of a stored deck's file) are shared, not copied or read.
void giveFreshBuffers(SkribDocument& d) {
    QHash<QByteArray, SharedBytes> fresh;
    // A stored deck's media are known by their hashes, checked when the file was read.
    QHash<QString, SharedBytes> freshOfFile;
    auto renew = [&](SharedBytes& bytes) {
        if (!bytes) return;
        if (bytes.isFileBacked()) {
            auto it = freshOfFile.constFind(bytes.sha256Hex());
            if (it == freshOfFile.constEnd()) it = freshOfFile.insert(bytes.sha256Hex(), bytes.renewed());
            bytes = *it;
            return;
        }
        const QByteArray content = bytes.bytes();
        auto it = fresh.constFind(content);
        if (it == fresh.constEnd()) it = fresh.insert(content, bytes.renewed());
        bytes = *it;
    };
    renew(d.thumbnail);
    for (SkribCard& card : d.cards)
        for (CardSide* side : {&card.question, &card.answer}) {
            renew(side->image);
            renew(side->audio);
        }
}

}  // namespace

// A copy is what writing the file and reading it back gives; most decks come back unchanged,
// and for them a plain copy of the value with fresh media buffers is that copy.
SkribDocument SkribDocument::copy() const {
    if (!readsBackAsItIs(*this)) return decode(encodeSkribArchive(*this), false);
    SkribDocument copy = *this;
    giveFreshBuffers(copy);
    return copy;
}

namespace {

QString copyBaseTitle(const QString& title) {
    QString base = text::trim(title);
    // Cut on a character boundary: half a surrogate pair would be a broken character in the title.
    if (base.size() > 190) base = text::cut(base, 190);
    return base;
}

}  // namespace

QString SkribDocument::copyTitle(const QString& title) { return copyBaseTitle(title) + QStringLiteral(" (kopija)"); }

SkribDocument SkribDocument::copyAsNew() const {
    const QString baseTitle = copyBaseTitle(title);
    // The copy is made with the shortened title, so a title too long to be stored still gets its
    // copy; a blank one is refused as by copy().
    SkribDocument shortened = *this;
    shortened.title = baseTitle;
    const SkribDocument source = shortened.copy();
    SkribDocument result;
    result.title = copyTitle(title);
    result.description = description;
    result.category = category;
    result.author = author;
    result.language = language;
    result.thumbnail = source.thumbnail;
    result.thumbnailMime = source.thumbnailMime;
    result.cards = source.cards;
    return result;
}

QByteArray SkribDocument::encode() const { return encodeSkribArchive(*this); }
