#include "domain/document_file.h"

#include "domain/bold_ranges.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/legacy_json_stream.h"
#include "domain/media_type.h"
#include "domain/sha256.h"
#include "domain/skrib_archive_data.h"
#include "domain/skrib_document.h"
#include "domain/zip_writer.h"

#include <QHash>
#include <QSet>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

const QString kDamaged = QStringLiteral("Dokument je oštećen ili nema obavezna polja.");
const QString kTooLarge = QStringLiteral("Skup je veći od 32 MB.");
const QString kManifestName = QStringLiteral("manifest.json");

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

// Offsets outside int's range are invalid for any side text; clamping keeps them invalid.
int clampedOffset(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
        medium["mime"] = jsonUtf8(mime.value_or(QString()));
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
    result.text = manifest.dump();
    return result;
}

void checkUnzippedSize(const Manifest& manifest) {
    if (static_cast<qint64>(manifest.text.size()) + manifest.mediaBytes > kMaxDocumentBytes)
        fail(QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
}

QByteArray writeArchive(const Manifest& manifest) {
    ZipWriter writer;
    writer.add(kManifestName, QByteArray::fromStdString(manifest.text), ZipWriter::Method::Deflated);
    for (const auto& [name, bytes] : manifest.media) writer.add(name, bytes.bytes(), ZipWriter::Method::Stored);
    QByteArray archive = writer.finish();
    if (archive.size() > kMaxDocumentBytes) fail(kTooLarge);
    return archive;
}

constexpr qint64 kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;

// Bytes of the archive besides the manifest's data: both headers of every entry (names, no
// extra fields or comments), the media and the end record, as the writer lays them out.
qint64 archiveOverhead(const Manifest& manifest) {
    qint64 size = kEndRecord + kLocalHeader + kCentralHeader + 2 * static_cast<qint64>(kManifestName.size());
    for (const auto& [name, bytes] : manifest.media)
        size += kLocalHeader + kCentralHeader + 2 * static_cast<qint64>(name.size()) + bytes.size();
    return size;
}

// The length of the manifest deflated as the writer deflates it, counted through a small buffer.
qint64 deflatedLength(const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    static thread_local char scratch[64 * 1024];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(scratch);
        z.avail_out = sizeof scratch;
        rc = deflate(&z, Z_FINISH);
    } while (rc == Z_OK);
    const auto length = static_cast<qint64>(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return length;
}

// The most UTF-8 bytes a string can take in the manifest, quotes included.
qint64 stringBound(const QString& s) {
    qint64 n = 2;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        n += u < 0x20 ? 6 : (u == u'"' || u == u'\\') ? 2 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return n;
}

// True when the deck's file is surely within 32 MiB, judged from lengths alone: the manifest's
// longest possible text, every medium counted at each use, the headers and the worst deflate.
// Most decks are far below the limit, so validation then needs no JSON text and no hash.
bool surelyFits(const SkribDocument& d) {
    // Generous room for the fixed member names, punctuation, numbers and times.
    constexpr qint64 kDeck = 400, kCard = 64, kSide = 128, kRange = 64, kMedium = 64 + 70, kHeaders = 2 * 70 + 76;
    qint64 manifest = kDeck + stringBound(d.id) + stringBound(d.title) + stringBound(d.description) +
                      stringBound(d.category) + stringBound(d.author) + stringBound(d.language);
    qint64 media = 0, entries = 1;
    auto medium = [&](const SharedBytes& bytes, const std::optional<QString>& mime) {
        if (!bytes) return;
        manifest += kMedium + stringBound(mime.value_or(QString()));
        media += bytes.size();
        ++entries;
    };
    medium(d.thumbnail, d.thumbnailMime);
    for (const SkribCard& card : d.cards) {
        manifest += kCard + stringBound(card.id);
        for (const CardSide* side : {&card.question, &card.answer}) {
            manifest += kSide + stringBound(side->text) + kRange * side->boldRanges.size();
            medium(side->image, side->mime);
            medium(side->audio, side->audioType);
        }
    }
    const qint64 archive = kEndRecord + entries * kHeaders + media +
                           static_cast<qint64>(compressBound(static_cast<uLong>(manifest)));
    return manifest + media <= kMaxDocumentBytes && archive <= kMaxDocumentBytes;
}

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
    std::optional<QByteArray> decoded = decodeBase64(encoded.data(), static_cast<qsizetype>(encoded.size()));
    if (!decoded) fail(QStringLiteral("Neispravan Base64 zapis."));
    if (decoded->size() > limit) fail(QStringLiteral("Medijski zapis je prevelik."));
    return SharedBytes(std::move(*decoded));
}

bool mimeMatches(const std::optional<QString>& sniffed, const Json& medium) {
    const Json* mime = member(medium, "mime");
    return sniffed && mime && mime->is_string() && jsonString(*mime) == *sniffed;
}

QString textField(const Json& object, const char* key, qsizetype maxLength) {
    const Json* value = member(object, key);
    if (value && value->is_string()) {
        QString s = jsonString(*value);
        if (s.size() <= maxLength) return s;
    }
    fail(QStringLiteral("Neispravno polje: %1.").arg(QLatin1StringView(key)));
}

UtcTime timeField(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) fail(kDamaged);
    const auto time = UtcTime::parseIso(jsonString(*value));
    if (!time) fail(QStringLiteral("Neispravan zapis datuma i vremena."));
    return *time;
}

QString idField(const Json& object) {
    const Json* value = member(object, "id");
    if (!value || !value->is_string()) fail(QStringLiteral("Neispravan identifikator."));
    return validId(jsonString(*value));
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
    const qint64 version = versionValue ? jsonInteger(*versionValue).value_or(0) : 0;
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

void checkSkribArchiveSize(const SkribDocument& document) {
    if (surelyFits(document)) return;
    const Manifest manifest = buildManifest(document);
    checkUnzippedSize(manifest);
    // Only the size counts here: nothing is zipped when even the manifest's worst deflated
    // length fits, and otherwise only the manifest is deflated.
    const qint64 overhead = archiveOverhead(manifest);
    if (overhead + static_cast<qint64>(compressBound(static_cast<uLong>(manifest.text.size()))) <= kMaxDocumentBytes)
        return;
    if (overhead + deflatedLength(manifest.text) > kMaxDocumentBytes) fail(kTooLarge);
}

qint64 predictedSkribArchiveSize(const SkribDocument& document) {
    const Manifest manifest = buildManifest(document);
    return archiveOverhead(manifest) + deflatedLength(manifest.text);
}

CardSide CardSide::fromJson(const Json& json, SkribArchiveData* media) {
    CardSide side;
    const Json* textValue = member(json, "text");
    if (textValue && textValue->is_string()) side.text = jsonString(*textValue);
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
            const auto s = start ? jsonInteger(*start) : std::nullopt;
            const auto e = end ? jsonInteger(*end) : std::nullopt;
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

SkribCard SkribCard::fromJson(const Json& json, SkribArchiveData* media) {
    SkribCard card;
    card.id = idField(json);
    card.question = CardSide::fromJson(requireObject(member(json, "question")), media);
    card.answer = CardSide::fromJson(requireObject(member(json, "answer")), media);
    return card;
}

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
        const Json root = parseJsonText(bytes);
        if (!root.is_object()) fail(kDamaged);
        return readDocument(root, nullptr, requireContent);
    } catch (const Json::exception&) {
        // A member of an unexpected JSON type that no rule names.
        fail(kDamaged);
    }
}

QString skribDocumentRevision(const SkribDocument& document) {
    bool hasMedia = !!document.thumbnail;
    for (const SkribCard& card : document.cards)
        for (const CardSide* side : {&card.question, &card.answer})
            if (side->image || side->audio) hasMedia = true;
    // The legacy text's hash, written straight into the hash rather than built and dumped.
    if (!hasMedia) return legacyJsonSha256(document, false);
    if (legacyJsonLength(document, true) <= kMaxDocumentBytes) return legacyJsonSha256(document, true);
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
