/*
 * Reads single XML parts out of an Office archive and finds the slides of a presentation. Each
 * part goes through readOfficePart, which charges the shared budget, unpacks the data and checks
 * it before parsing. The slide list comes from joining two parts: the presentation names
 * relationship ids in order, and its relationships part maps those ids to entry names. A spent
 * budget throws std::length_error, while faults in a part raise a FormatError with its own
 * sentence.
 */
#include "data/office/office_package.h"

#include "domain/format_error.h"
#include "domain/raw_inflate.h"
#include "domain/safe_zip.h"
#include "domain/text.h"

#include <QHash>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Relationship ids of the presentation mapped to part names inside the archive.
QHash<QString, QString> presentationRelationships(const ZipEntries& entries, OfficeWorkBudget& budget) {
    OfficeXml xml = readOfficePart(entries, QStringLiteral("ppt/_rels/presentation.xml.rels"), budget);
    // Targets are relative to the presentation part: "slides/slide1.xml" becomes
    // "ppt/slides/slide1.xml". One starting with "/" counts from the archive's root and loses that
    // slash below, as entry names have none.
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
        // Entry names are plain text, so percent escapes are decoded: "slide%201.xml" becomes
        // "slide 1.xml". The test for ".." then sees the decoded form too.
        QString path = resolved.path(QUrl::FullyDecoded);
        // An address with a scheme, a host or ".." names no part of this archive. It is left out
        // rather than refused, so the import fails only if a slide refers to it.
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
    // The prefix is the file's own choice, so only the name after the colon is compared: for
    // id="256" r:id="rId2" the result is "rId2".
    for (pugi::xml_attribute a = slideId.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const auto colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == "id") return QString::fromUtf8(a.value());
    }
    return {};
}

}  // namespace

// The allowance grows with the total declared unpacked size of the archive's entries.
OfficeWorkBudget::OfficeWorkBudget(const ZipEntries& entries) {
    for (const ZipEntry& entry : entries.list()) left_ += kUnitsPerByte * entry.size;
}

void OfficeWorkBudget::charge(qint64 units) {
    // Testing before subtracting keeps the rest from going negative. With 10 units left a charge
    // of 10 passes, and the next charge of 1 throws.
    if (units > left_) throw std::length_error("Office file beyond its work budget");
    left_ -= units;
}

OfficeXml readOfficePart(const ZipEntries& entries, const QString& name, OfficeWorkBudget& budget) {
    const ZipEntry* entry = entries.find(name);
    if (!entry) fail(u"Nedostaje dio Office dokumenta.");
    // The charge comes before the buffer is allocated, so a part beyond the budget costs no
    // memory. Reading the same part twice is charged twice.
    budget.charge(entry->size);
    // Never more than the declared size is held; a shorter part fails the size check.
    QByteArray bytes(qsizetype(entry->size), Qt::Uninitialized);
    qint64 held = 0;
    // Method 0 means stored without compression, so the bytes are copied as they are. The buffer
    // is exactly the declared size, hence the length check before the copy.
    if (entry->method == 0) {
        if (entry->bytes().size() > entry->size) fail(u"Raspakirani zapis prelazi dopuštenu veličinu.");
        std::copy_n(entry->bytes().data(), entry->bytes().size(), bytes.data());
        held = entry->bytes().size();
    } else {
        const RawInflate inflated = inflateRaw(entry->bytes(), bytes.data(), entry->size);
        if (inflated.outcome == RawInflate::Outcome::TooLong) fail(u"Raspakirani zapis prelazi dopuštenu veličinu.");
        if (inflated.outcome == RawInflate::Outcome::Corrupt) fail(u"Sažeti podaci ZIP zapisa su oštećeni.");
        held = inflated.produced;
    }
    // The buffer was not initialised; cutting it to what was really written keeps stray bytes out
    // of the checks and the parser.
    bytes.truncate(qsizetype(held));
    if (bytes.size() != entry->size ||
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())) != entry->crc32)
        fail(u"Oštećen XML zapis u Office arhivi.");
    // Called only for its strict check, which raises an error on malformed UTF-8; the decoded text
    // is not used.
    text::decodeUtf8Strict(bytes);
    // No document type declaration, and so no entity, is ever processed.
    if (bytes.contains("<!DOCTYPE") || bytes.contains("<!ENTITY")) fail(u"Nepodržan XML dokument.");
    return OfficeXml::parse(bytes);
}

QString officeFileName(const QString& name) {
    // Both separators are handled on every platform: "C:\x\a.docx" gives "a.docx". Without a
    // separator the search returns -1, so the cut starts at 0 and keeps the whole name.
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The paths come in presentation order, which need not follow the numbers in the part names, and a
// slide listed twice appears twice.
QStringList presentationSlidePaths(const ZipEntries& entries, OfficeWorkBudget& budget) {
    const QHash<QString, QString> paths = presentationRelationships(entries, budget);
    OfficeXml presentation = readOfficePart(entries, QStringLiteral("ppt/presentation.xml"), budget);
    // Only the slide list of the presentation itself: section lists hold sldId elements too.
    pugi::xml_node top = presentation.root().first_child();
    while (top && top.type() != pugi::node_element) top = top.next_sibling();
    // If there is no slide list this stays a null node, whose children are none, and the result is
    // empty.
    pugi::xml_node list;
    for (pugi::xml_node child = top.first_child(); child && !list; child = child.next_sibling())
        if (child.type() == pugi::node_element && OfficeXml::localName(child) == "sldIdLst") list = child;

    QList<pugi::xml_node> slideIds;
    for (pugi::xml_node slideId = list.first_child(); slideId; slideId = slideId.next_sibling())
        if (slideId.type() == pugi::node_element && OfficeXml::localName(slideId) == "sldId") slideIds.append(slideId);
    // Every slide is a part of its own, so a list naming more slides than the archive has
    // entries repeats parts.
    if (slideIds.size() > entries.size()) throw std::length_error("more slides than parts");

    QStringList slides;
    slides.reserve(slideIds.size());
    for (pugi::xml_node slideId : slideIds) {
        const auto path = paths.constFind(slideReference(slideId));
        // An unknown id, or one leading to something other than a slide, fails the whole import
        // instead of leaving a gap in the deck.
        if (path == paths.constEnd() || !path->startsWith(QLatin1String("ppt/slides/")))
            fail(u"Neispravna veza na slajd.");
        slides.append(*path);
    }
    return slides;
}
