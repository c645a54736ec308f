#include "data/office/office_import.h"

#include "data/background_task.h"
#include "data/office/office_xml.h"
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/text.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr qsizetype kMaxCards = 2000;
constexpr qsizetype kMaxTitle = 200;
constexpr qsizetype kInflateSlice = 1024;

[[noreturn]] void fail(const char16_t* sentence) { throw FormatError(QString::fromUtf16(sentence)); }

// Collects unpacked bytes and refuses the first chunk that would take it past `limit`.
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

// Raw inflate fed in small slices, so a part that lies about its size is stopped as soon as
// it overflows, before it is held whole.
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
    // No document type declaration, and so no entity, is ever processed.
    if (bytes.contains("<!DOCTYPE") || bytes.contains("<!ENTITY")) fail(u"Nepodržan XML dokument.");
    return OfficeXml::parse(bytes);
}

QString fileNameOf(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Without a final "." and the characters after it, when there is at least one.
QString baseNameOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot < fileName.size() - 1 ? fileName.left(dot) : fileName;
}

class DeckBuilder {
public:
    explicit DeckBuilder(const QString& fileName) {
        const QString base = baseNameOf(fileName);
        // A name of only spaces would make a deck that fails validation for its title.
        deck_.title = text::isBlank(base) ? QStringLiteral("Uvezeni skup") : text::cut(base, kMaxTitle);
        deck_.description = QStringLiteral("Uvezen tekst iz ") + fileName +
                            QStringLiteral(". Pregledaj kartice prije učenja. Slike, bilješke i oblikovanje "
                                           "izvornika nisu uvezeni.");
    }

    void add(const QString& question, const QString& answer) {
        const QString a = text::trim(answer);
        if (a.isEmpty()) return;
        if (deck_.cards.size() >= kMaxCards) fail(u"Dokument sadrži previše kartica (najviše 2000).");
        SkribCard card;
        card.question.text = text::trim(question);
        card.answer.text = a;
        deck_.cards.append(std::move(card));
    }
    QString numbered(const char* label) const { return QLatin1String(label) + QString::number(deck_.cards.size() + 1); }

    SkribDocument finish() {
        if (deck_.cards.isEmpty()) fail(u"Dokument nema tekst za kartice. Skenirane stranice i slike zahtijevaju OCR.");
        deck_.validate(true);
        return std::move(deck_);
    }

private:
    SkribDocument deck_;
};

bool isHeading(pugi::xml_node paragraph) {
    const QString style =
        OfficeXml::attribute(OfficeXml::firstElement(paragraph, "pStyle"), "val").value_or(QString()).toLower();
    if (style.startsWith(QLatin1String("heading")) || style.startsWith(QLatin1String("naslov")) ||
        style.startsWith(QLatin1String("title")))
        return true;
    // Level 9 is the outline level of body text.
    const pugi::xml_node level = OfficeXml::firstElement(paragraph, "outlineLvl");
    return level && OfficeXml::attribute(level, "val") != QLatin1String("9");
}

void readWord(const ZipEntries& entries, DeckBuilder& deck) {
    OfficeXml xml = readPart(entries, QStringLiteral("word/document.xml"));
    const pugi::xml_node body = OfficeXml::firstElement(xml.root(), "body");
    if (!body) throw std::runtime_error("no body");

    QString heading;  // empty: none
    QStringList pending;
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        deck.add(heading.isEmpty() ? deck.numbered("Odlomak ") : heading, pending.join(QStringLiteral("\n\n")));
        pending.clear();
    };

    for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = OfficeXml::localName(child);
        if (name == "p") {
            const QString paragraph = xml.text(child);
            if (paragraph.isEmpty()) continue;
            if (isHeading(child)) {
                flush();
                heading = paragraph;
            } else if (heading.isEmpty()) {
                deck.add(deck.numbered("Odlomak "), paragraph);
            } else {
                pending << paragraph;
            }
        } else if (name == "tbl") {
            flush();
            for (pugi::xml_node row = child.first_child(); row; row = row.next_sibling()) {
                if (row.type() != pugi::node_element || OfficeXml::localName(row) != "tr") continue;
                QStringList cells;
                for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling())
                    if (cell.type() == pugi::node_element && OfficeXml::localName(cell) == "tc")
                        cells << xml.paragraphText(cell);
                if (cells.size() >= 2 && !cells.first().isEmpty()) {
                    deck.add(cells.first(), cells.mid(1).join(QLatin1Char('\n')));
                } else if (std::any_of(cells.cbegin(), cells.cend(), [](const QString& c) { return !c.isEmpty(); })) {
                    deck.add(heading.isEmpty() ? deck.numbered("Tablica ") : heading, cells.join(QLatin1Char('\n')));
                }
            }
        }
    }
    flush();
}

// Relationship ids of the presentation mapped to part names inside the archive.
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

// The relationship id of a slide entry: its first prefixed attribute named "id" (r:id), not
// the plain numeric id.
QString slideReference(pugi::xml_node slideId) {
    for (pugi::xml_attribute a = slideId.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const auto colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == "id") return QString::fromUtf8(a.value());
    }
    return {};
}

void readSlide(OfficeXml& slide, int number, DeckBuilder& deck) {
    QString title;
    QStringList lines;
    for (pugi::xml_node shape : OfficeXml::elements(slide.root(), "sp")) {
        const QString text = slide.paragraphText(shape);
        if (text.isEmpty()) continue;
        if (title.isEmpty() && slide.hasTitlePlaceholder(shape))
            title = text;
        else
            lines << text;
    }
    for (pugi::xml_node cell : OfficeXml::elements(slide.root(), "tc"))
        if (QString text = slide.paragraphText(cell); !text.isEmpty()) lines << text;

    const QString slideLabel = QStringLiteral("Slajd ") + QString::number(number);
    if (!lines.isEmpty())
        deck.add(title.isEmpty() ? slideLabel : title, lines.join(QStringLiteral("\n\n")));
    else if (!title.isEmpty())
        deck.add(slideLabel, title);
}

void readPowerPoint(const ZipEntries& entries, DeckBuilder& deck) {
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
        readSlide(slide, number, deck);
    }
}

}  // namespace

SkribDocument OfficeImport::decode(const QString& name, const QByteArray& bytes) {
    try {
        const ZipEntries entries = SafeZip::entries(bytes);
        const QString fileName = fileNameOf(name);
        DeckBuilder deck(fileName);
        const QString lower = fileName.toLower();
        if (lower.endsWith(QLatin1String(".docx")))
            readWord(entries, deck);
        else if (lower.endsWith(QLatin1String(".pptx")))
            readPowerPoint(entries, deck);
        else
            fail(u"Podržani su moderni .docx i .pptx dokumenti.");
        return deck.finish();
    } catch (const FormatError&) {
        throw;
    } catch (...) {
        fail(u"Office dokument je oštećen, šifriran ili nepodržan.");
    }
}

SkribDocument importOfficeFile(const OfficeFile& file) { return OfficeImport::decode(file.name, file.bytes); }

QFuture<SkribDocument> importOfficeFileAsync(OfficeFile file) {
    return runInBackground([file = std::move(file)] { return importOfficeFile(file); });
}
