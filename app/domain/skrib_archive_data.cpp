#include "domain/skrib_archive_data.h"

#include "domain/format_error.h"
#include "domain/skrib_document.h"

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

SkribArchiveData::SkribArchiveData(const QByteArray& bytes) : input_(bytes) {
    SafeZip::Limits limits;
    limits.maxEntries = 8002;
    limits.maxExpanded = kMaxDocumentBytes;
    limits.maxInput = kMaxDocumentBytes;
    entries_ = SafeZip::entries(input_, limits);

    const ZipEntry* manifestEntry = entries_.find(kManifestName);
    bool namesValid = manifestEntry != nullptr;
    for (const ZipEntry& entry : entries_.list())
        if (entry.name != kManifestName && !isMediaName(entry.name)) namesValid = false;
    if (!namesValid) throw FormatError(QStringLiteral("Neispravan sadržaj skupa kartica."));

    // Watched while inflated: a small archive may hold megabytes of nesting.
    JsonNestingScan nesting;
    manifest_ = parseJsonText(SafeZip::unpack(*manifestEntry, [&](const char* piece, qint64 length) { nesting.feed(piece, length); }));
    if (!manifest_.is_object()) throw FormatError(QStringLiteral("Dokument je oštećen ili nema obavezna polja."));
    const auto format = manifest_.find("format");
    const auto version = manifest_.find("version");
    const bool supported = format != manifest_.end() && format->is_string() && *format == "skribbet" &&
                           version != manifest_.end() && version->is_number_integer() && *version == 4;
    if (!supported) throw FormatError(QStringLiteral("Nepodržana verzija sažetog skupa kartica."));
}

SharedBytes SkribArchiveData::resolve(const Json& file, qint64 limit) {
    const ZipEntry* entry = nullptr;
    QString name;
    if (file.is_string()) {
        name = jsonString(file);
        if (isMediaName(name)) entry = entries_.find(name);
    }
    if (!entry || entry->size > limit) throw FormatError(QStringLiteral("Nedostaje medijski zapis ili je prevelik."));
    if (const auto it = resolved_.constFind(name); it != resolved_.constEnd()) return *it;
    SharedBytes bytes(SafeZip::unpack(*entry));
    // The name is the content's hash; computing it here also keeps it with the buffer for the next encode.
    if (QStringView(name).mid(6) != bytes.sha256Hex()) throw FormatError(QStringLiteral("Medijski zapis je oštećen."));
    resolved_.insert(name, bytes);
    return bytes;
}

void SkribArchiveData::finish() const {
    for (const ZipEntry& entry : entries_.list())
        if (entry.name != kManifestName && !resolved_.contains(entry.name))
            throw FormatError(QStringLiteral("Skup sadrži neprijavljene medijske zapise."));
}
