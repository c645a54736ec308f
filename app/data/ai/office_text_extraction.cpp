#include "data/ai/office_text_extraction.h"

#include "data/background_task.h"
#include "data/office/office_xml.h"
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/text.h"

#include <QHash>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr qsizetype kMaxSourceText = 100'000;
constexpr qsizetype kMaxSources = 80;
constexpr qsizetype kInflateSlice = 1024;

[[noreturn]] void fail(const char16_t* sentence) { throw FormatError(QString::fromUtf16(sentence)); }

// The part reader of the deck import, with its sentences: a sink that refuses the first chunk
// past the declared size, raw inflate fed in small slices, then size, CRC, UTF-8 and DOCTYPE.
class LimitedBytes {
public:
    explicit LimitedBytes(qint64 limit) : limit_(limit) {}
    void add(const char* chunk, qint64 length) {
        if (length > limit_ - builder_.size()) fail(u"Raspakirani zapis prelazi dopuštenu veličinu.");
        builder_.append(chunk, qsizetype(length));
    }
    const QByteArray& bytes() const { return builder_; }

private:
    qint64 limit_;
    QByteArray builder_;
};

void inflateInto(QByteArrayView stored, LimitedBytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct Closer {
        z_stream* z;
        ~Closer() { inflateEnd(z); }
    } closer{&z};
    char chunk[16 * 1024];
    qsizetype fed = 0;
    for (;;) {
        if (z.avail_in == 0) {
            if (fed == stored.size()) return;  // cut short: the size check says so
            const qsizetype slice = std::min(kInflateSlice, stored.size() - fed);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data() + fed));
            z.avail_in = uInt(slice);
            fed += slice;
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.add(chunk, qint64(sizeof chunk - z.avail_out));
        if (rc == Z_STREAM_END) return;
        if (rc == Z_OK || (rc == Z_BUF_ERROR && z.avail_in == 0)) continue;
        fail(u"Sažeti podaci ZIP zapisa su oštećeni.");
    }
}

OfficeXml readPart(const ZipEntries& entries, const QString& name) {
    const ZipEntry* entry = entries.find(name);
    if (!entry) fail(u"Nedostaje dio Office dokumenta.");
    LimitedBytes out(entry->size);
    if (entry->method == 0)
        out.add(entry->bytes().data(), entry->bytes().size());
    else
        inflateInto(entry->bytes(), out);
    const QByteArray& bytes = out.bytes();
    if (bytes.size() != entry->size ||
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())) != entry->crc32)
        fail(u"Oštećen XML zapis u Office arhivi.");
    text::decodeUtf8Strict(bytes);
    if (bytes.contains("<!DOCTYPE") || bytes.contains("<!ENTITY")) fail(u"Nepodržan XML dokument.");
    return OfficeXml::parse(bytes);
}

QString fileNameOf(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void readWord(const ZipEntries& entries, const QString& fileName, QList<OfficeTextSource>& sources) {
    OfficeXml xml = readPart(entries, QStringLiteral("word/document.xml"));
    const pugi::xml_node body = OfficeXml::firstElement(xml.root(), "body");
    if (!body) throw std::runtime_error("no body");

    QString current;
    const auto close = [&] {
        sources.append(OfficeTextSource{fileName + QStringLiteral(" · tekst ") + QString::number(sources.size() + 1), current});
        current.clear();
    };
    // Paragraphs at any depth (tables, content controls, text boxes), in document order.
    for (pugi::xml_node paragraph : OfficeXml::elements(body, "p")) {
        const QString paragraphText = xml.text(paragraph);
        if (paragraphText.isEmpty()) continue;
        if (paragraphText.size() > kMaxSourceText) fail(u"Odlomak je predugačak za izradu kartica. Podijeli dokument.");
        if (!current.isEmpty() && current.size() + 2 + paragraphText.size() > kMaxSourceText) close();
        if (!current.isEmpty()) current += QStringLiteral("\n\n");
        current += paragraphText;
    }
    if (!current.isEmpty()) close();
    if (sources.size() > kMaxSources) fail(u"Najviše 80 dijelova teksta po uvozu.");
}

QHash<QString, QString> presentationRelationships(const ZipEntries& entries) {
    OfficeXml xml = readPart(entries, QStringLiteral("ppt/_rels/presentation.xml.rels"));
    const QUrl base(QStringLiteral("ppt/presentation.xml"));
    QHash<QString, QString> paths;
    for (pugi::xml_node rel : OfficeXml::elements(xml.root(), "Relationship")) {
        if (OfficeXml::attribute(rel, "TargetMode") == QLatin1String("External")) continue;
        const auto id = OfficeXml::attribute(rel, "Id");
        const auto target = OfficeXml::attribute(rel, "Target");
        if (!id || !target) continue;
        const QUrl reference(*target);
        if (!reference.isValid()) fail(u"Neispravna adresa dijela Office dokumenta.");
        const QUrl resolved = base.resolved(reference);
        QString path = resolved.path(QUrl::FullyDecoded);
        if (!resolved.scheme().isEmpty() || !resolved.authority().isEmpty() || path.contains(QLatin1String("..")))
            continue;
        if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
        paths.insert(*id, path);
    }
    return paths;
}

// The relationship id of a slide entry: its first prefixed attribute named "id" (r:id).
QString slideReference(pugi::xml_node slideId) {
    for (pugi::xml_attribute a = slideId.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const auto colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == "id") return QString::fromUtf8(a.value());
    }
    return {};
}

void readPowerPoint(const ZipEntries& entries, const QString& fileName, QList<OfficeTextSource>& sources) {
    const QHash<QString, QString> paths = presentationRelationships(entries);
    OfficeXml presentation = readPart(entries, QStringLiteral("ppt/presentation.xml"));
    // Only the slide list of the presentation itself: section lists hold sldId elements too.
    pugi::xml_node top = presentation.root().first_child();
    while (top && top.type() != pugi::node_element) top = top.next_sibling();
    pugi::xml_node list;
    for (pugi::xml_node child = top.first_child(); child && !list; child = child.next_sibling())
        if (child.type() == pugi::node_element && OfficeXml::localName(child) == "sldIdLst") list = child;

    int number = 0;
    for (pugi::xml_node slideId = list.first_child(); slideId; slideId = slideId.next_sibling()) {
        if (slideId.type() != pugi::node_element || OfficeXml::localName(slideId) != "sldId") continue;
        ++number;
        const auto path = paths.constFind(slideReference(slideId));
        if (path == paths.constEnd() || !path->startsWith(QLatin1String("ppt/slides/")))
            fail(u"Neispravna veza na slajd.");
        OfficeXml slide = readPart(entries, *path);
        const QString slideText = slide.paragraphText(slide.root());
        if (slideText.size() > kMaxSourceText) fail(u"Slajd je predugačak za izradu kartica.");
        if (!slideText.isEmpty())
            sources.append(OfficeTextSource{fileName + QStringLiteral(" · slajd ") + QString::number(number), slideText});
        if (sources.size() > kMaxSources) fail(u"Najviše 80 slajdova po uvozu.");
    }
}

}  // namespace

QList<OfficeTextSource> extractOfficeText(const OfficeFile& file) {
    QList<OfficeTextSource> sources;
    try {
        const ZipEntries entries = SafeZip::entries(file.bytes);
        const QString fileName = fileNameOf(file.name);
        const QString lower = fileName.toLower();
        if (lower.endsWith(QLatin1String(".docx")))
            readWord(entries, fileName, sources);
        else if (lower.endsWith(QLatin1String(".pptx")))
            readPowerPoint(entries, fileName, sources);
        else
            fail(u"Podržani su moderni .docx i .pptx dokumenti.");
    } catch (const FormatError&) {
        throw;
    } catch (...) {
        fail(u"Office dokument je oštećen, šifriran ili nepodržan.");
    }
    if (sources.isEmpty()) fail(u"Dokument nema čitljivog teksta. Slike zahtijevaju OCR.");
    return sources;
}

QFuture<QList<OfficeTextSource>> extractOfficeTextAsync(OfficeFile file) {
    return runInBackground([file = std::move(file)] { return extractOfficeText(file); });
}
