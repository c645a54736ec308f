#include "domain/skrib_archive_data.h"

#include "domain/crc32.h"
#include "domain/format_error.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"

#include <zlib.h>

#include <algorithm>

namespace {

const QString kManifestName = QStringLiteral("manifest.json");

}  // namespace

bool SkribArchiveData::isMediaName(const QString& name) {
    if (name.size() != 70 || !name.startsWith(QLatin1StringView("media/"))) return false;
    for (qsizetype i = 6; i < 70; ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

SkribArchiveData::SkribArchiveData(const QByteArray& bytes, std::shared_ptr<const ByteSource> source, bool mediaChecked)
    : input_(bytes), source_(std::move(source)), mediaChecked_(mediaChecked && source_),
      manifest_(readManifest(input_, entries_)) {}

JsonText SkribArchiveData::readManifest(const QByteArray& input, ZipEntries& entries) {
    SafeZip::Limits limits;
    limits.maxEntries = 8002;
    limits.maxExpanded = kMaxDocumentBytes;
    limits.maxInput = kMaxDocumentBytes;
    entries = SafeZip::entries(input, limits);

    const ZipEntry* manifestEntry = entries.find(kManifestName);
    bool namesValid = manifestEntry != nullptr;
    for (const ZipEntry& entry : entries.list())
        if (entry.name != kManifestName && !isMediaName(entry.name)) namesValid = false;
    if (!namesValid) throw FormatError(QStringLiteral("Neispravan sadržaj skupa kartica."));

    // A large manifest is watched while inflated: a small archive may hold megabytes of nesting,
    // refused before the parser takes room for it. Up to a few megabytes the parser's room is
    // small, and it refuses deep nesting itself.
    JsonText manifest = [&] {
        if (manifestEntry->size <= kJsonUnwatchedBytes) return JsonText::parse(SafeZip::unpack(*manifestEntry));
        JsonNestingScan nesting;
        const QByteArray text =
            SafeZip::unpack(*manifestEntry, [&](const char* piece, qint64 length) { nesting.feed(piece, length); });
        return JsonText::parse(text, nesting);
    }();
    const JsonValue root = manifest.root();
    if (!root.isObject()) throw FormatError(QStringLiteral("Dokument je oštećen ili nema obavezna polja."));
    const bool supported = root.member("format") == "skribbet" && root.member("version").integer() == 4;
    if (!supported) throw FormatError(QStringLiteral("Nepodržana verzija sažetog skupa kartica."));
    return manifest;
}

SharedBytes SkribArchiveData::resolve(const JsonValue& file, qint64 limit) {
    const ZipEntry* entry = nullptr;
    QString name;
    if (file.isString()) {
        name = file.string();
        if (isMediaName(name)) entry = entries_.find(name);
    }
    if (!entry || entry->size > limit) throw FormatError(QStringLiteral("Nedostaje medijski zapis ili je prevelik."));
    if (const auto it = resolved_.constFind(name); it != resolved_.constEnd()) return *it;
    if (source_ && entry->method == 0) {
        // Checked as `unpack` checks it, where it lies (or found so when this file was last read
        // whole); the buffer reads it from the file on use, checking its CRC-32 each time.
        const QByteArrayView content = mediaChecked_ ? SafeZip::storedRange(*entry) : SafeZip::storedContent(*entry);
        // The name is the content's hash.
        QString hash = name.mid(6);
        if (!mediaChecked_ && sha256Hex(content.data(), content.size()) != hash)
            throw FormatError(QStringLiteral("Medijski zapis je oštećen."));
        SharedBytes bytes(source_, entry->offset, entry->size, entry->crc32, std::move(hash), content);
        resolved_.insert(name, bytes);
        return bytes;
    }
    QByteArray content = SafeZip::unpack(*entry);
    // The name is the content's hash; it is kept with the buffer for the next encode.
    QString hash = sha256Hex(content);
    if (QStringView(name).mid(6) != hash) throw FormatError(QStringLiteral("Medijski zapis je oštećen."));
    SharedBytes bytes(std::move(content), std::move(hash));
    resolved_.insert(name, bytes);
    return bytes;
}

void SkribArchiveData::finish() const {
    for (const ZipEntry& entry : entries_.list())
        if (entry.name != kManifestName && !resolved_.contains(entry.name))
            throw FormatError(QStringLiteral("Skup sadrži neprijavljene medijske zapise."));
}

std::uint32_t SkribArchiveData::inputCrc() const {
    const char* const data = input_.constData();
    const qint64 size = input_.size();
    QList<const ZipEntry*> parts;
    parts.reserve(entries_.size());
    for (const ZipEntry& entry : entries_.list()) parts.append(&entry);
    std::sort(parts.begin(), parts.end(), [](const ZipEntry* a, const ZipEntry* b) { return a->offset < b->offset; });
    // Joining a known CRC-32 costs about as much as computing that of some kilobytes.
    constexpr qint64 kJoinedFrom = 64 * 1024;
    std::uint32_t crc = 0;
    qint64 at = 0;
    for (const ZipEntry* entry : parts) {
        if (entry->offset < at) return crc32Of(data, size);  // data that overlaps has no parts to join
        crc = crc32Of(data + at, entry->offset - at, crc);
        // A stored entry's data is its content, whose CRC-32 was compared when it was expanded
        // (the manifest by the constructor, every medium by `resolve` before `finish` passed).
        const bool checked = entry->method == 0 && (entry->name == kManifestName || resolved_.contains(entry->name));
        if (checked && entry->compressedSize >= kJoinedFrom)
            crc = std::uint32_t(crc32_combine(crc, entry->crc32, z_off_t(entry->compressedSize)));
        else crc = crc32Of(data + entry->offset, entry->compressedSize, crc);
        at = entry->offset + entry->compressedSize;
    }
    return crc32Of(data + at, size - at, crc);
}
