#include "domain/library_pack_codec.h"

#include "base/card_file_path.h"
#include "domain/crc32.h"
#include "domain/document_file.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/json_text.h"
#include "domain/safe_zip.h"
#include "domain/zip_writer.h"

#include <QFuture>
#include <QSet>

#include <exception>
#include <stdexcept>
#include <new>

namespace {

constexpr qint64 kMaxEntryBytes = 32 * 1024 * 1024;
const char* const kManifest = "manifest.json";

QString idOf(const JsonValue& value) {
    if (!value.isString()) fail(u"Neispravan identifikator.");
    return validId(value.string());
}

QByteArray manifestOf(const LibraryPack& pack) {
    Json documents = Json::array();
    for (const SkribDocument& document : pack.documents) {
        Json element = Json::object();
        element["id"] = jsonUtf8(document.id);
        element["path"] = jsonUtf8(LibraryPackCodec::documentPath(document.id));
        documents.push_back(std::move(element));
    }
    Json manifest = Json::object();
    manifest["format"] = "skribbet-pack";
    manifest["version"] = 1;
    manifest["rootId"] = jsonUtf8(pack.rootId);
    manifest["organization"] = pack.organization.toJson();
    manifest["documents"] = std::move(documents);
    return compactJson(manifest);
}

// Deflates entries as `deflate` starts them (on workers, while the next deck is encoded), and adds
// them to the archive in the order given. Deflating is nearly all the cost of a pack, and each
// entry is deflated on its own.
class DeflatedEntries {
public:
    explicit DeflatedEntries(const LibraryPackCodec::Deflate& deflate) : deflate_(deflate) {}
    DeflatedEntries(const DeflatedEntries&) = delete;
    DeflatedEntries& operator=(const DeflatedEntries&) = delete;
    // A failed encode lets the entries still being deflated finish before their inputs go.
    ~DeflatedEntries() {
        for (QFuture<ZipWriter::Compressed>& f : pending_) {
            try {
                f.waitForFinished();
            } catch (...) {
            }
        }
    }

    void add(const QString& name, const QByteArray& bytes) { pending_.append(deflate_(name, bytes)); }

    void finishInto(ZipWriter& writer) {
        for (QFuture<ZipWriter::Compressed>& f : pending_) writer.add(f.takeResult());
        pending_.clear();
    }

private:
    const LibraryPackCodec::Deflate& deflate_;
    QList<QFuture<ZipWriter::Compressed>> pending_;
};

LibraryPack read(const QByteArray& bytes) {
    SafeZip::Limits limits;
    limits.maxInput = LibraryPackCodec::kMaxPackBytes;
    limits.maxExpanded = LibraryPackCodec::kMaxPackBytes;
    limits.maxEntries = LibraryPack::kMaxDocuments + 1;
    const ZipEntries entries = SafeZip::entries(bytes, limits);

    const ZipEntry* manifestEntry = entries.find(QString::fromLatin1(kManifest));
    if (!manifestEntry) fail(u"Paket nema opis sadržaja.");
    // A large manifest is watched while inflated: a small archive may hold megabytes of nesting.
    const JsonText manifestJson = [&] {
        if (manifestEntry->size <= kJsonUnwatchedBytes) return JsonText::parse(SafeZip::unpack(*manifestEntry));
        JsonNestingScan nesting;
        const QByteArray text =
            SafeZip::unpack(*manifestEntry, [&](const char* piece, qint64 length) { nesting.feed(piece, length); });
        return JsonText::parse(text, nesting);
    }();
    const JsonValue manifest = manifestJson.root();
    if (!manifest.isObject()) throw std::invalid_argument("manifest is not an object");

    if (!(manifest.member("format") == "skribbet-pack") || manifest.member("version").integer() != 1)
        fail(u"Nepodržan format paketa.");

    LibraryPack pack;
    pack.rootId = idOf(manifest.member("rootId"));
    const JsonValue organization = manifest.member("organization");
    if (!organization.present()) throw std::out_of_range("no organization");
    pack.organization = LibraryOrganization::fromJson(organization);

    const JsonValue elements = manifest.member("documents");
    if (!elements.present()) throw std::out_of_range("no documents");
    if (!elements.isArray()) throw std::invalid_argument("documents is not an array");
    if (elements.size() > static_cast<size_t>(LibraryPack::kMaxDocuments) ||
        entries.size() != static_cast<qsizetype>(elements.size()) + 1)
        fail(u"Neispravan broj zapisa u paketu.");

    qint64 expanded = manifestEntry->size;
    QSet<QString> seen;
    pack.documents.reserve(static_cast<qsizetype>(elements.size()));
    for (const JsonValue element : elements) {
        if (!element.isObject()) throw std::invalid_argument("document element is not an object");
        const QString id = idOf(element.member("id"));
        const JsonValue path = element.member("path");
        const QString expectedPath = LibraryPackCodec::documentPath(id);
        const ZipEntry* entry = entries.find(expectedPath);
        if (!path.isString() || path.string() != expectedPath || seen.contains(id) || !entry)
            fail(u"Neispravna putanja ili ponovljeni skup u paketu.");
        seen.insert(id);

        // The deck file's CRC-32 is put together while the deck is read, from the CRC-32 of its
        // media that reading checks anyway, so its bytes are not run through it twice. Whatever
        // fails first, damaged data is reported as such, as if it had been checked at once.
        const QByteArray file = SafeZip::unpackDeferringCrc(*entry);
        SkribDocument document;
        try {
            expanded += expandedSkribFileSize(file);
            if (expanded > LibraryPackCodec::kMaxPackBytes) fail(u"Paket je veći od 100 MB nakon raspakiravanja.");
            std::uint32_t crc = 0;
            document = decodeSkribDocument(file, true, &crc);
            SafeZip::checkCrc(*entry, crc);
        } catch (...) {
            SafeZip::checkCrc(*entry, crc32Of(file.constData(), file.size()));
            throw;
        }
        if (document.id != id) fail(u"ID skupa se ne podudara s opisom paketa.");
        pack.documents.append(std::move(document));
    }
    pack.validate();
    return pack;
}

}  // namespace

QString LibraryPackCodec::documentPath(const QString& documentId) {
    return QStringLiteral("sets/") + documentId + kDeckFileEnding;
}

QFuture<ZipWriter::Compressed> LibraryPackCodec::deflateHere(const QString& name, const QByteArray& bytes) {
    return QtFuture::makeReadyFuture(ZipWriter::compress(name, bytes, ZipWriter::Method::Deflated));
}

QByteArray LibraryPackCodec::encode(const LibraryPack& pack, const QDateTime& written) {
    return encode(pack, written, deflateHere);
}

QByteArray LibraryPackCodec::encode(const LibraryPack& pack, const QDateTime& written, const Deflate& deflateEntry) {
    pack.validate();

    const auto tooLarge = [] { fail(u"Paket je prevelik. Odaberi manje skupova (do 100 MB ukupno)."); };
    DeflatedEntries deflate(deflateEntry);
    const QByteArray manifest = manifestOf(pack);
    qint64 expanded = manifest.size();
    if (manifest.size() > kMaxEntryBytes || expanded > kMaxPackBytes) tooLarge();
    deflate.add(QString::fromLatin1(kManifest), manifest);

    // The size rules stop the encoding at the first deck that breaks them, so no more than the
    // limit is ever held.
    for (const SkribDocument& document : pack.documents) {
        const QByteArray file = encodeSkribArchive(document);
        expanded += expandedSkribFileSize(file);
        if (file.size() > kMaxEntryBytes || expanded > kMaxPackBytes) tooLarge();
        deflate.add(documentPath(document.id), file);
    }

    ZipWriter writer(written);
    deflate.finishInto(writer);
    QByteArray archive = writer.finish();
    if (archive.size() > kMaxPackBytes) fail(u"Paket je veći od 100 MB.");
    return archive;
}

LibraryPack LibraryPackCodec::decode(const QByteArray& bytes) {
    try {
        return read(bytes);
    } catch (const FormatError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A value of the wrong JSON type, a missing member, an element that is not an object.
        fail(u"Paket je oštećen ili nepodržan.");
    }
}
