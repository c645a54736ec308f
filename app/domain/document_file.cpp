#include "domain/document_file.h"

#include "domain/bold_ranges.h"
#include "domain/crc32.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/json_text.h"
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
#include <string_view>
#include <unordered_set>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

const QString kDamaged = QStringLiteral("Dokument je oštećen ili nema obavezna polja.");
const QString kTooLarge = QStringLiteral("Skup je veći od 32 MB.");
const QString kManifestName = QStringLiteral("manifest.json");

// Offsets outside int's range are invalid for any side text; clamping keeps them invalid.
int clampedOffset(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The version-4 manifest and the distinct media it names, in the order first met.
// The room of the last manifest text on this thread, up to a size: new memory costs more to touch
// than writing the text into it.
constexpr size_t kKeptManifestRoom = 4 * 1024 * 1024;
thread_local std::string t_manifestRoom;

struct Manifest {
    Manifest() : text(std::move(t_manifestRoom)) {}
    Manifest(Manifest&&) = default;
    Manifest& operator=(Manifest&&) = default;
    ~Manifest() {
        if (text.capacity() <= kKeptManifestRoom && text.capacity() > t_manifestRoom.capacity())
            t_manifestRoom = std::move(text);
    }
    std::string text;
    QList<std::pair<QString, SharedBytes>> media;
    qint64 mediaBytes = 0;
};

Manifest buildManifest(const SkribDocument& document) {
    Manifest result;
    // The distinct media by their hashes' digits, which the buffers keep for as long as the deck
    // lives; a name is made only for each distinct medium, as the archive's entry.
    std::unordered_set<std::string_view> seen;
    QList<QByteArray> otherKeys;  // a hash that a caller gave in another form
    auto reference = [&](const SharedBytes& bytes) {
        if (!bytes) return;
        const QLatin1StringView digits = bytes.sha256HexLatin1();
        std::string_view key(digits.data(), size_t(digits.size()));
        if (digits.isEmpty()) {
            otherKeys.append(bytes.sha256Hex().toUtf8());
            key = std::string_view(otherKeys.last().constData(), size_t(otherKeys.last().size()));
        }
        if (!seen.insert(key).second) return;
        result.media.append({QStringLiteral("media/") + bytes.sha256Hex(), bytes});
        result.mediaBytes += bytes.size();
    };
    // The cover is the first medium of the archive, though the manifest names it last; then the
    // cards' media in the order the manifest names them.
    reference(document.thumbnail);
    constexpr qsizetype kAhead = 4;
    const qsizetype count = document.cards.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const SkribCard& next = document.cards[i + kAhead];
            for (const CardSide* side : {&next.question, &next.answer}) {
                side->image.prefetch();
                side->audio.prefetch();
            }
        }
        for (const CardSide* side : {&document.cards[i].question, &document.cards[i].answer}) {
            reference(side->image);
            reference(side->audio);
        }
    }
    writeSkribManifestText(document, result.text);
    return result;
}

void checkUnzippedSize(const Manifest& manifest) {
    if (static_cast<qint64>(manifest.text.size()) + manifest.mediaBytes > kMaxDocumentBytes)
        fail(QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
}

QByteArray writeArchive(const Manifest& manifest) {
    ZipWriter writer;
    // Deflated at once, so the writer keeps no reference to the text and it need not be copied.
    writer.add(kManifestName,
               QByteArray::fromRawData(manifest.text.data(), static_cast<qsizetype>(manifest.text.size())),
               ZipWriter::Method::Deflated);
    // A stored deck's media are read from its file here, and a file changed under us fails the write.
    // Their buffers' blocks are fetched a few media ahead, as the writer waits on each otherwise.
    constexpr qsizetype kAhead = 8;
    const qsizetype count = manifest.media.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count) manifest.media[i + kAhead].second.prefetch();
        const auto& [name, bytes] = manifest.media[i];
        writer.add(name, bytes.checkedBytes(), ZipWriter::Method::Stored);
    }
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
bool surelyFits(const SkribDocument& d, qint64 (*bound)(const QString&)) {
    // Generous room for the fixed member names, punctuation, numbers and times.
    constexpr qint64 kDeck = 400, kCard = 64, kSide = 128, kRange = 64, kMedium = 64 + 70, kHeaders = 2 * 70 + 76;
    qint64 manifest = kDeck + bound(d.id) + bound(d.title) + bound(d.description) + bound(d.category) +
                      bound(d.author) + bound(d.language);
    qint64 media = 0, entries = 1;
    auto medium = [&](const SharedBytes& bytes, const std::optional<QString>& mime) {
        if (!bytes) return;
        manifest += kMedium + bound(mime.value_or(QString()));
        media += bytes.size();
        ++entries;
    };
    medium(d.thumbnail, d.thumbnailMime);
    for (const SkribCard& card : d.cards) {
        manifest += kCard + bound(card.id);
        for (const CardSide* side : {&card.question, &card.answer}) {
            manifest += kSide + bound(side->text) + kRange * side->boldRanges.size();
            medium(side->image, side->mime);
            medium(side->audio, side->audioType);
        }
    }
    const qint64 archive =
        kEndRecord + entries * kHeaders + media + static_cast<qint64>(compressBound(static_cast<uLong>(manifest)));
    return manifest + media <= kMaxDocumentBytes && archive <= kMaxDocumentBytes;
}

// Every UTF-16 unit takes at most six bytes in the text (an escaped control character).
qint64 roughStringBound(const QString& s) { return 2 + 6 * static_cast<qint64>(s.size()); }

// Most decks fit by far: the rough bound, which reads no text, tells so; the close one only
// when it does not.
bool surelyFits(const SkribDocument& d) { return surelyFits(d, roughStringBound) || surelyFits(d, stringBound); }

// The writer's size rules for a deck just read from an archive, without writing it again: the
// media the writer would store are the entries read (one for each content), so only the
// manifest's text is counted; and when that text is as long as the file's own manifest (the file
// came from this writer), its deflated length is taken from the file rather than by deflating it
// again. The writer checks the rules itself whenever it writes the deck.
void checkReadArchiveSize(const SkribDocument& document, const SkribArchiveData& archive) {
    if (surelyFits(document)) return;
    qint64 media = 0;
    qint64 overhead = kEndRecord + kLocalHeader + kCentralHeader + 2 * static_cast<qint64>(kManifestName.size());
    for (auto it = archive.resolved().cbegin(); it != archive.resolved().cend(); ++it) {
        media += it->size();
        overhead += kLocalHeader + kCentralHeader + 2 * static_cast<qint64>(it.key().size()) + it->size();
    }
    const qint64 text = skribManifestLength(document);
    if (text + media > kMaxDocumentBytes)
        fail(QStringLiteral("Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa."));
    if (overhead + static_cast<qint64>(compressBound(static_cast<uLong>(text))) <= kMaxDocumentBytes) return;
    const ZipEntry* own = archive.entries().find(kManifestName);
    if (own && own->method == 8 && own->size == text) {
        if (overhead + own->compressedSize > kMaxDocumentBytes) fail(kTooLarge);
        return;
    }
    checkSkribArchiveSize(document);
}

SharedBytes readMedium(const JsonValue& medium, qint64 limit, SkribArchiveData* archive) {
    if (archive) {
        if (medium.member("base64").present()) fail(QStringLiteral("Neispravan medijski zapis."));
        return archive->resolve(medium.member("file"), limit);
    }
    const JsonValue base64 = medium.member("base64");
    const qint64 maxLength = 4 * ((limit + 2) / 3);
    if (!base64.isString() || static_cast<qint64>(base64.utf8().size()) > maxLength)
        fail(QStringLiteral("Medijski zapis je prevelik ili neispravan."));
    const std::string_view encoded = base64.utf8();
    std::optional<QByteArray> decoded = decodeBase64(encoded.data(), static_cast<qsizetype>(encoded.size()));
    if (!decoded) fail(QStringLiteral("Neispravan Base64 zapis."));
    if (decoded->size() > limit) fail(QStringLiteral("Medijski zapis je prevelik."));
    return SharedBytes(std::move(*decoded));
}

bool mimeMatches(const std::optional<QString>& sniffed, const JsonValue& medium) {
    const JsonValue mime = medium.member("mime");
    return sniffed && mime.isString() && mime.string() == *sniffed;
}

const JsonValue& requireObject(const JsonValue& value) {
    if (!value.isObject()) fail(kDamaged);
    return value;
}

QString textField(const JsonValue& object, const char* key, qsizetype maxLength) {
    const JsonValue value = object.member(key);
    if (value.isString()) {
        QString s = value.string();
        if (s.size() <= maxLength) return s;
    }
    fail(QStringLiteral("Neispravno polje: %1.").arg(QLatin1StringView(key)));
}

UtcTime timeField(const JsonValue& object, const char* key) {
    const JsonValue value = object.member(key);
    if (!value.isString()) fail(kDamaged);
    const auto time = UtcTime::parseIso(value.string());
    if (!time) fail(QStringLiteral("Neispravan zapis datuma i vremena."));
    return *time;
}

QString idField(const JsonValue& object) {
    const JsonValue value = object.member("id");
    if (!value.isString()) fail(QStringLiteral("Neispravan identifikator."));
    return validId(value.string());
}

CardSide readSide(const JsonValue& json, SkribArchiveData* media) {
    // One pass over the members; of repeated keys the last counts, as with member().
    JsonValue textValue, rangesValue, sizeValue, imageValue, audioValue;
    json.forEachMember([&](std::string_view key, const JsonValue& value) {
        if (key == "text") textValue = value;
        else if (key == "boldRanges") rangesValue = value;
        else if (key == "fontSize") sizeValue = value;
        else if (key == "image") imageValue = value;
        else if (key == "audio") audioValue = value;
    });
    CardSide side;
    if (textValue.isString()) side.text = textValue.string();
    if (!textValue.isString() || side.text.size() > kMaxSideText)
        fail(QStringLiteral("Tekst kartice nije valjan (najviše 20.000 znakova)."));

    if (const JsonValue& ranges = rangesValue; ranges.given()) {
        const QString invalid = QStringLiteral("Neispravno podebljavanje teksta.");
        if (!ranges.isArray() || ranges.size() > static_cast<size_t>(kMaxBoldRanges)) fail(invalid);
        BoldRanges read;
        read.reserve(static_cast<qsizetype>(ranges.size()));
        for (const JsonValue range : ranges) {
            if (!range.isObject()) fail(invalid);
            const auto s = range.member("start").integer();
            const auto e = range.member("end").integer();
            if (!s || !e) fail(invalid);
            read.append({clampedOffset(*s), clampedOffset(*e)});
        }
        validateBoldRanges(side.text, read);
        side.boldRanges = mergeBoldRanges(read);
    }
    if (const JsonValue& size = sizeValue; size.given()) {
        const double value = size.isNumber() ? size.number() : std::nan("");
        if (!size.isNumber() || !std::isfinite(value) || value < 12 || value > 64)
            fail(QStringLiteral("Veličina slova mora biti između 12 i 64."));
        side.fontSize = value;
    }
    if (const JsonValue& image = imageValue; image.given()) {
        const JsonValue& medium = requireObject(image);
        SharedBytes bytes = readMedium(medium, kMaxImageBytes, media);
        const auto sniffed = imageMime(bytes);
        if (!mimeMatches(sniffed, medium)) fail(QStringLiteral("Podržane su PNG, JPEG i WebP slike."));
        side.image = std::move(bytes);
        side.mime = sniffed;
    }
    if (const JsonValue& audio = audioValue; audio.given()) {
        const JsonValue& medium = requireObject(audio);
        SharedBytes bytes = readMedium(medium, kMaxAudioBytes, media);
        const auto sniffed = audioMime(bytes);
        if (!mimeMatches(sniffed, medium)) fail(QStringLiteral("Neispravan zvučni zapis. Podržani su MP3, WAV i M4A."));
        side.audio = std::move(bytes);
        side.audioType = sniffed;
    }
    return side;
}

// `card` comes with an id of its own, which the file's replaces.
void readCard(const JsonValue& json, SkribArchiveData* media, SkribCard& card) {
    JsonValue id, question, answer;
    json.forEachMember([&](std::string_view key, const JsonValue& value) {
        if (key == "id") id = value;
        else if (key == "question") question = value;
        else if (key == "answer") answer = value;
    });
    if (!id.isString()) fail(QStringLiteral("Neispravan identifikator."));
    card.id = validId(id.string());
    card.question = readSide(requireObject(question), media);
    card.answer = readSide(requireObject(answer), media);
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

SkribDocument readDocument(const JsonValue& root, SkribArchiveData* archive, bool requireContent) {
    const JsonValue versionValue = root.member("version");
    const qint64 version = versionValue.integer().value_or(0);
    const bool versionSupported = archive ? version == 4 : (version >= 1 && version <= 3);
    if (!(root.member("format") == "skribbet") || !versionSupported)
        fail(QStringLiteral("Nepodržan format ili verzija dokumenta."));

    const JsonValue cards = root.member("cards");
    if (!cards.isArray()) fail(kDamaged);
    if (cards.size() > static_cast<size_t>(kMaxCards)) fail(QStringLiteral("Previše kartica."));

    SkribDocument document;
    if (const JsonValue thumbnail = root.member("thumbnail"); thumbnail.given()) {
        const JsonValue& medium = requireObject(thumbnail);
        SharedBytes bytes = readMedium(medium, kMaxImageBytes, archive);
        const auto sniffed = imageMime(bytes);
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
    document.cards.reserve(static_cast<qsizetype>(cards.size()));
    // One new card copied for each read one: a card made from nothing draws a fresh random id,
    // which the file's replaces at once.
    const SkribCard blank;
    for (const JsonValue card : cards) {
        document.cards.append(blank);
        readCard(requireObject(card), archive, document.cards.last());
    }

    if (archive) {
        validateSkribDocumentFields(document, requireContent);
        checkReadArchiveSize(document, *archive);
    } else {
        shareEqualMedia(document);
        document.validate(requireContent);
    }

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
    const JsonText text = JsonText::parse(compactJson(json));
    return readSide(text.root(), media);
}

SkribCard SkribCard::fromJson(const Json& json, SkribArchiveData* media) {
    const JsonText text = JsonText::parse(compactJson(json));
    SkribCard card;
    readCard(text.root(), media, card);
    return card;
}

QByteArray encodeSkribArchive(const SkribDocument& document) {
    const Manifest manifest = buildManifest(document);
    checkUnzippedSize(manifest);
    return writeArchive(manifest);
}

SkribDocument SkribDocument::decode(const QByteArray& bytes, bool requireContent) {
    return decodeSkribDocument(bytes, requireContent, nullptr);
}

SkribDocument decodeSkribDocument(const QByteArray& bytes, bool requireContent, std::uint32_t* crc) {
    return decodeStoredSkribDocument(bytes, nullptr, requireContent, crc);
}

SkribDocument decodeStoredSkribDocument(const QByteArray& bytes, std::shared_ptr<const ByteSource> file,
                                        bool requireContent, std::uint32_t* crc, bool mediaChecked) {
    // The input's CRC-32 would run over the media bytes that are not there.
    if (mediaChecked && (crc || !file)) throw std::invalid_argument("checked media need their file and no input CRC");
    if (bytes.size() > kMaxDocumentBytes) fail(kTooLarge);
    try {
        if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K') {
            SkribArchiveData archive(bytes, std::move(file), mediaChecked);
            SkribDocument document = readDocument(archive.manifest(), &archive, requireContent);
            if (crc) *crc = archive.inputCrc();
            return document;
        }
        const JsonText text = JsonText::parse(bytes);
        if (!text.root().isObject()) fail(kDamaged);
        SkribDocument document = readDocument(text.root(), nullptr, requireContent);
        if (crc) *crc = crc32Of(bytes.constData(), bytes.size());
        return document;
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
    if (legacyJsonFits(document, kMaxDocumentBytes)) return legacyJsonSha256(document, true);
    return skribManifestSha256(document);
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
