#include "domain/skrib_document.h"

#include "domain/bold_ranges.h"
#include "domain/format_error.h"
#include "domain/json_text.h"
#include "domain/media_type.h"
#include "domain/sha256.h"
#include "domain/skrib_archive_data.h"
#include "domain/text.h"
#include "domain/zip_writer.h"

#include <QHash>
#include <QSet>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString kDamaged = QStringLiteral("Dokument je oštećen ili nema obavezna polja.");
constexpr qsizetype kMaxCards = 2000;
constexpr qsizetype kMaxSideText = 20000;

[[noreturn]] void fail(const QString& message) { throw FormatError(message); }

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Present and not null.
const Json* given(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

const Json& requireObject(const Json* value) {
    if (!value || !value->is_object()) fail(kDamaged);
    return *value;
}

// An integer of the JSON text as a signed 64-bit value; unsigned values above its range are not integers here.
std::optional<qint64> integer(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// Offsets outside int's range are invalid for any side text; clamping keeps them invalid.
int clampedOffset(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Json legacyMedium(const SharedBytes& bytes, const std::optional<QString>& mime) {
    Json medium = Json::object();
    medium["mime"] = mime ? json_text::string(*mime) : Json(nullptr);
    const QByteArray base64 = bytes.bytes().toBase64();
    medium["base64"] = std::string(base64.constData(), static_cast<size_t>(base64.size()));
    return medium;
}

int legacyVersion(const SkribDocument& document) {
    if (document.thumbnail) return 3;
    for (const SkribCard& card : document.cards)
        if (card.question.audio || card.answer.audio) return 2;
    return 1;
}

// The version-4 manifest and the distinct media it names, in the order first met.
struct Manifest {
    std::string text;
    QList<std::pair<QString, SharedBytes>> media;
    qint64 mediaBytes = 0;
};

Manifest buildManifest(const SkribDocument& document) {
    Manifest result;
    QSet<QString> seen;
    auto reference = [&](const SharedBytes& bytes, const std::optional<QString>& mime) {
        const QString name = QStringLiteral("media/") + bytes.sha256Hex();
        if (!seen.contains(name)) {
            seen.insert(name);
            result.media.append({name, bytes});
            result.mediaBytes += bytes.size();
        }
        Json medium = Json::object();
        medium["mime"] = json_text::string(mime.value_or(QString()));
        medium["file"] = name.toStdString();
        return medium;
    };

    Json manifest = document.toJson(false);
    manifest["version"] = 4;
    Json cover;
    if (document.thumbnail) cover = reference(document.thumbnail, document.thumbnailMime);
    Json& cards = manifest["cards"];
    for (qsizetype i = 0; i < document.cards.size(); ++i) {
        const SkribCard& card = document.cards[i];
        Json& cardJson = cards[static_cast<size_t>(i)];
        for (const auto& [key, side] : {std::pair{"question", &card.question}, std::pair{"answer", &card.answer}}) {
            Json& sideJson = cardJson[key];
            if (side->image) sideJson["image"] = reference(side->image, side->mime);
            if (side->audio) sideJson["audio"] = reference(side->audio, side->audioType);
        }
    }
    if (document.thumbnail) manifest["thumbnail"] = std::move(cover);
    result.text = json_text::dump(manifest);
    return result;
}

void checkUnzippedSize(const Manifest& manifest) {
    if (static_cast<qint64>(manifest.text.size()) + manifest.mediaBytes > kMaxDocumentBytes)
        fail(QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
}

const QString kTooLarge = QStringLiteral("Skup je veći od 32 MB.");

QByteArray writeArchive(const Manifest& manifest) {
    ZipWriter writer;
    writer.add(QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.text), ZipWriter::Method::Deflated);
    for (const auto& [name, bytes] : manifest.media) writer.add(name, bytes.bytes(), ZipWriter::Method::Stored);
    QByteArray archive = writer.finish();
    if (archive.size() > kMaxDocumentBytes) fail(kTooLarge);
    return archive;
}

// The most bytes the archive can take: headers without extra fields or comments, the manifest
// at its worst deflated length. Validation only needs the size, so it zips nothing when this
// bound already fits.
qint64 archiveSizeBound(const Manifest& manifest) {
    constexpr qint64 kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;
    const qint64 manifestName = 13;  // "manifest.json"
    qint64 size = kEndRecord + kLocalHeader + kCentralHeader + 2 * manifestName +
                  static_cast<qint64>(compressBound(static_cast<uLong>(manifest.text.size())));
    for (const auto& [name, bytes] : manifest.media)
        size += kLocalHeader + kCentralHeader + 2 * static_cast<qint64>(name.size()) + bytes.size();
    return size;
}

void checkEncodedSize(const SkribDocument& document) {
    const Manifest manifest = buildManifest(document);
    checkUnzippedSize(manifest);
    if (archiveSizeBound(manifest) > kMaxDocumentBytes) writeArchive(manifest);
}

void checkSide(const CardSide& side, bool requireContent) {
    validateBoldRanges(side.text, side.boldRanges);
    if (side.fontSize && !(std::isfinite(*side.fontSize) && *side.fontSize >= 12 && *side.fontSize <= 64))
        fail(QStringLiteral("Veličina slova mora biti između 12 i 64."));
    if (side.text.size() > kMaxSideText) fail(QStringLiteral("Tekst je predugačak."));
    if (requireContent && text::isBlank(side.text) && !side.image && !side.audio)
        fail(QStringLiteral("Svako pitanje i odgovor treba tekst, sliku ili zvučni zapis."));
    if (side.image && (!side.mime || imageMime(side.image.bytes()) != side.mime))
        fail(QStringLiteral("Neispravna slika."));
    if (side.audio && (!side.audioType || audioMime(side.audio.bytes()) != side.audioType))
        fail(QStringLiteral("Neispravan zvučni zapis ili datoteka veća od 10 MB."));
}

// ---- reading

SharedBytes readMedium(const Json& medium, qint64 limit, SkribArchiveData* archive) {
    if (archive) {
        if (medium.contains("base64")) fail(QStringLiteral("Neispravan medijski zapis."));
        const Json* file = member(medium, "file");
        return archive->resolve(file ? *file : Json(), limit);
    }
    const Json* base64 = member(medium, "base64");
    const qint64 maxLength = 4 * ((limit + 2) / 3);
    if (!base64 || !base64->is_string() || static_cast<qint64>(base64->get_ref<const std::string&>().size()) > maxLength)
        fail(QStringLiteral("Medijski zapis je prevelik ili neispravan."));
    const std::string& encoded = base64->get_ref<const std::string&>();
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(encoded.data(), static_cast<qsizetype>(encoded.size())),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Padding is part of the form written; Qt alone would also take unpadded text.
    if (!decoded || encoded.size() % 4 != 0) fail(QStringLiteral("Neispravan Base64 zapis."));
    if (decoded.decoded.size() > limit) fail(QStringLiteral("Medijski zapis je prevelik."));
    return SharedBytes(std::move(decoded.decoded));
}

bool mimeMatches(const std::optional<QString>& sniffed, const Json& medium) {
    const Json* mime = member(medium, "mime");
    return sniffed && mime && mime->is_string() && json_text::toQString(*mime) == *sniffed;
}

QString textField(const Json& object, const char* key, qsizetype maxLength) {
    const Json* value = member(object, key);
    if (value && value->is_string()) {
        QString s = json_text::toQString(*value);
        if (s.size() <= maxLength) return s;
    }
    fail(QStringLiteral("Neispravno polje: %1.").arg(QLatin1StringView(key)));
}

UtcTime timeField(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) fail(kDamaged);
    const auto time = UtcTime::parseIso(json_text::toQString(*value));
    if (!time) fail(QStringLiteral("Neispravan zapis datuma i vremena."));
    return *time;
}

QString idField(const Json& object) {
    const Json* value = member(object, "id");
    if (!value || !value->is_string()) fail(QStringLiteral("Neispravan identifikator."));
    return validId(json_text::toQString(*value));
}

// Legacy files hold each medium inline; equal contents get one buffer, as archives give.
void shareEqualMedia(SkribDocument& document) {
    QHash<QByteArray, SharedBytes> buffers;
    auto share = [&](SharedBytes& bytes) {
        if (!bytes) return;
        const auto it = buffers.constFind(bytes.bytes());
        if (it != buffers.constEnd()) bytes = *it;
        else buffers.insert(bytes.bytes(), bytes);
    };
    share(document.thumbnail);
    for (SkribCard& card : document.cards)
        for (CardSide* side : {&card.question, &card.answer}) {
            share(side->image);
            share(side->audio);
        }
}

SkribDocument readDocument(const Json& root, SkribArchiveData* archive, bool requireContent) {
    const Json* format = member(root, "format");
    const Json* versionValue = member(root, "version");
    const qint64 version = versionValue ? integer(*versionValue).value_or(0) : 0;
    const bool versionSupported = archive ? version == 4 : (version >= 1 && version <= 3);
    if (!format || !format->is_string() || *format != "skribbet" || !versionSupported)
        fail(QStringLiteral("Nepodržan format ili verzija dokumenta."));

    const Json* cards = member(root, "cards");
    if (!cards || !cards->is_array()) fail(kDamaged);
    if (cards->size() > static_cast<size_t>(kMaxCards)) fail(QStringLiteral("Previše kartica."));

    SkribDocument document;
    if (const Json* thumbnail = given(root, "thumbnail")) {
        const Json& medium = requireObject(thumbnail);
        SharedBytes bytes = readMedium(medium, kMaxImageBytes, archive);
        const auto sniffed = imageMime(bytes.bytes());
        if (!mimeMatches(sniffed, medium)) fail(QStringLiteral("Naslovna slika mora biti PNG, JPEG ili WebP slika."));
        document.thumbnail = std::move(bytes);
        document.thumbnailMime = sniffed;
    }
    document.id = idField(root);
    document.title = textField(root, "title", 200);
    document.description = textField(root, "description", 10000);
    document.category = textField(root, "category", 200);
    document.author = textField(root, "author", 200);
    document.language = textField(root, "language", 40);
    document.createdAt = timeField(root, "createdAt");
    document.updatedAt = timeField(root, "updatedAt");
    document.cards.reserve(static_cast<qsizetype>(cards->size()));
    for (const Json& card : *cards) document.cards.append(SkribCard::fromJson(requireObject(&card), archive));

    if (!archive) shareEqualMedia(document);
    document.validate(requireContent);

    bool hasAudio = false;
    for (const SkribCard& card : document.cards)
        if (card.question.audio || card.answer.audio) hasAudio = true;
    if (version == 1 && hasAudio) fail(QStringLiteral("Zvučni zapis zahtijeva verziju formata 2."));
    if (version != 3 && version != 4 && document.thumbnail)
        fail(QStringLiteral("Naslovna slika zahtijeva verziju formata 3."));
    if (archive) archive->finish();
    return document;
}

}  // namespace

// ---- JSON model

Json CardSide::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["text"] = json_text::string(text);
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

CardSide CardSide::fromJson(const Json& json, SkribArchiveData* media) {
    CardSide side;
    const Json* textValue = member(json, "text");
    if (textValue && textValue->is_string()) side.text = json_text::toQString(*textValue);
    if (!textValue || !textValue->is_string() || side.text.size() > kMaxSideText)
        fail(QStringLiteral("Tekst kartice nije valjan (najviše 20.000 znakova)."));

    if (const Json* ranges = given(json, "boldRanges")) {
        const QString invalid = QStringLiteral("Neispravno podebljavanje teksta.");
        if (!ranges->is_array() || ranges->size() > static_cast<size_t>(kMaxBoldRanges)) fail(invalid);
        BoldRanges read;
        read.reserve(static_cast<qsizetype>(ranges->size()));
        for (const Json& range : *ranges) {
            if (!range.is_object()) fail(invalid);
            const Json* start = member(range, "start");
            const Json* end = member(range, "end");
            const auto s = start ? integer(*start) : std::nullopt;
            const auto e = end ? integer(*end) : std::nullopt;
            if (!s || !e) fail(invalid);
            read.append({clampedOffset(*s), clampedOffset(*e)});
        }
        validateBoldRanges(side.text, read);
        side.boldRanges = mergeBoldRanges(read);
    }
    if (const Json* size = given(json, "fontSize")) {
        const double value = size->is_number() ? size->get<double>() : std::nan("");
        if (!size->is_number() || !std::isfinite(value) || value < 12 || value > 64)
            fail(QStringLiteral("Veličina slova mora biti između 12 i 64."));
        side.fontSize = value;
    }
    if (const Json* image = given(json, "image")) {
        const Json& medium = requireObject(image);
        SharedBytes bytes = readMedium(medium, kMaxImageBytes, media);
        const auto sniffed = imageMime(bytes.bytes());
        if (!mimeMatches(sniffed, medium)) fail(QStringLiteral("Podržane su PNG, JPEG i WebP slike."));
        side.image = std::move(bytes);
        side.mime = sniffed;
    }
    if (const Json* audio = given(json, "audio")) {
        const Json& medium = requireObject(audio);
        SharedBytes bytes = readMedium(medium, kMaxAudioBytes, media);
        const auto sniffed = audioMime(bytes.bytes());
        if (!mimeMatches(sniffed, medium)) fail(QStringLiteral("Neispravan zvučni zapis. Podržani su MP3, WAV i M4A."));
        side.audio = std::move(bytes);
        side.audioType = sniffed;
    }
    return side;
}

Json SkribCard::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["id"] = json_text::string(id);
    json["question"] = question.toJson(includeMedia);
    json["answer"] = answer.toJson(includeMedia);
    return json;
}

SkribCard SkribCard::fromJson(const Json& json, SkribArchiveData* media) {
    SkribCard card;
    card.id = idField(json);
    card.question = CardSide::fromJson(requireObject(member(json, "question")), media);
    card.answer = CardSide::fromJson(requireObject(member(json, "answer")), media);
    return card;
}

Json SkribDocument::toJson(bool includeMedia) const {
    Json json = Json::object();
    json["format"] = "skribbet";
    json["version"] = legacyVersion(*this);
    json["id"] = json_text::string(id);
    json["title"] = json_text::string(title);
    json["description"] = json_text::string(description);
    json["category"] = json_text::string(category);
    json["author"] = json_text::string(author);
    json["language"] = json_text::string(language);
    if (includeMedia && thumbnail) json["thumbnail"] = legacyMedium(thumbnail, thumbnailMime);
    json["createdAt"] = createdAt.toIso().toStdString();
    json["updatedAt"] = updatedAt.toIso().toStdString();
    Json cardList = Json::array();
    cardList.get_ref<Json::array_t&>().reserve(static_cast<size_t>(cards.size()));
    for (const SkribCard& card : cards) cardList.push_back(card.toJson(includeMedia));
    json["cards"] = std::move(cardList);
    return json;
}

QByteArray SkribDocument::encodeLegacy() const { return QByteArray::fromStdString(json_text::dump(toJson(true))); }

// ---- validation and copies

void SkribDocument::validate(bool requireContent) const {
    if (!isValidId(id)) fail(QStringLiteral("Neispravan identifikator."));
    if (text::isBlank(title) || title.size() > 200) fail(QStringLiteral("Upiši naslov (najviše 200 znakova)."));
    if (cards.size() > kMaxCards || (requireContent && cards.isEmpty()))
        fail(QStringLiteral("Skup mora sadržavati 1–2000 kartica."));
    if (description.size() > 10000 || category.size() > 200 || author.size() > 200 || language.size() > 40)
        fail(QStringLiteral("Metapodaci su predugački."));
    if (thumbnail && (!thumbnailMime || imageMime(thumbnail.bytes()) != thumbnailMime))
        fail(QStringLiteral("Neispravna naslovna slika."));
    QSet<QString> cardIds;
    cardIds.reserve(cards.size());
    for (const SkribCard& card : cards) {
        if (!isValidId(card.id)) fail(QStringLiteral("Neispravan identifikator."));
        if (cardIds.contains(card.id)) fail(QStringLiteral("Ponovljeni identifikator kartice."));
        cardIds.insert(card.id);
        checkSide(card.question, requireContent);
        checkSide(card.answer, requireContent);
    }
    checkEncodedSize(*this);
}

SkribDocument SkribDocument::copy() const { return decode(encodeSkribArchive(*this), false); }

SkribDocument SkribDocument::copyAsNew() const {
    QString baseTitle = text::trim(title);
    // Cut on a character boundary: half a surrogate pair would be a broken character in the title.
    if (baseTitle.size() > 190) baseTitle = text::cut(baseTitle, 190);
    // The copy is made with the shortened title, so a title too long to be stored still gets its
    // copy; a blank one is refused as by copy().
    SkribDocument shortened = *this;
    shortened.title = baseTitle;
    const SkribDocument source = shortened.copy();
    SkribDocument result;
    result.title = baseTitle + QStringLiteral(" (kopija)");
    result.description = description;
    result.category = category;
    result.author = author;
    result.language = language;
    result.thumbnail = source.thumbnail;
    result.thumbnailMime = source.thumbnailMime;
    result.cards = source.cards;
    return result;
}

// ---- the file

QByteArray SkribDocument::encode() const { return encodeSkribArchive(*this); }

QByteArray encodeSkribArchive(const SkribDocument& document) {
    const Manifest manifest = buildManifest(document);
    checkUnzippedSize(manifest);
    return writeArchive(manifest);
}

SkribDocument SkribDocument::decode(const QByteArray& bytes, bool requireContent) {
    if (bytes.size() > kMaxDocumentBytes) fail(kTooLarge);
    try {
        if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K') {
            SkribArchiveData archive(bytes);
            return readDocument(archive.manifest(), &archive, requireContent);
        }
        const Json root = json_text::parse(bytes);
        if (!root.is_object()) fail(kDamaged);
        return readDocument(root, nullptr, requireContent);
    } catch (const Json::exception&) {
        // A member of an unexpected JSON type that no rule names.
        fail(kDamaged);
    }
}

QString skribDocumentRevision(const SkribDocument& document) {
    const std::string plain = json_text::dump(document.toJson(false));
    qint64 estimate = static_cast<qint64>(plain.size());
    bool hasMedia = false;
    auto add = [&](const char* key, const SharedBytes& bytes, const std::optional<QString>& mime) {
        if (!bytes) return;
        hasMedia = true;
        Json stub = Json::object();
        stub["mime"] = mime ? json_text::string(*mime) : Json(nullptr);
        stub["base64"] = "";
        // ,"key": and the member's value with the Base64 text left out
        estimate += 4 * ((bytes.size() + 2) / 3) + static_cast<qint64>(std::strlen(key)) + 4 +
                    static_cast<qint64>(json_text::dump(stub).size());
    };
    add("thumbnail", document.thumbnail, document.thumbnailMime);
    for (const SkribCard& card : document.cards)
        for (const CardSide* side : {&card.question, &card.answer}) {
            add("image", side->image, side->mime);
            add("audio", side->audio, side->audioType);
        }
    if (!hasMedia) return sha256Hex(plain.data(), static_cast<qsizetype>(plain.size()));
    if (estimate <= kMaxDocumentBytes) return sha256Hex(document.encodeLegacy());
    const std::string manifest = buildManifest(document).text;
    return sha256Hex(manifest.data(), static_cast<qsizetype>(manifest.size()));
}

qint64 expandedSkribFileSize(const QByteArray& bytes) {
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return bytes.size();
    SafeZip::Limits limits;
    limits.maxEntries = 8002;
    limits.maxExpanded = kMaxDocumentBytes;
    limits.maxInput = kMaxDocumentBytes;
    const ZipEntries entries = SafeZip::entries(bytes, limits);
    qint64 total = 0;
    for (const ZipEntry& entry : entries.list()) total += entry.size;
    return total;
}
