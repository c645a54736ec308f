/*
 * Turns the bytes of a Word or PowerPoint file into labelled pieces of text. The file name's
 * extension picks the reader, and both readers append to one list and draw on one work budget for
 * the package. Text over the limits fails the whole extraction rather than being cut short.
 */
#include "data/ai/office_text_extraction.h"

#include "data/async/background_task.h"
#include "data/office/office_package.h"
#include "data/office/office_xml.h"
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/text.h"

#include <QHash>

#include <stdexcept>

namespace {

constexpr qsizetype kMaxSourceText = 100'000;
constexpr qsizetype kMaxSources = 80;

void readWord(const ZipEntries& entries, const QString& fileName, QList<OfficeTextSource>& sources,
              OfficeWorkBudget& budget) {
    OfficeXml xml = readOfficePart(entries, QStringLiteral("word/document.xml"), budget);
    const pugi::xml_node body = OfficeXml::firstElement(xml.root(), "body");
    // Not a sentence for the user: `extractOfficeText` replaces it with its general one about a
    // damaged document.
    if (!body) throw std::runtime_error("no body");

    QString current;
    const auto close = [&] {
        sources.append(
            OfficeTextSource{fileName + QStringLiteral(" · tekst ") + QString::number(sources.size() + 1), current});
        current.clear();
    };
    // Paragraphs at any depth (tables, content controls, text boxes), in document order.
    for (pugi::xml_node paragraph : OfficeXml::elements(body, "p")) {
        const QString paragraphText = xml.text(paragraph);
        if (paragraphText.isEmpty()) continue;
        if (paragraphText.size() > kMaxSourceText) fail(u"Odlomak je predugačak za izradu kartica. Podijeli dokument.");
        // The 2 stands for the blank line between paragraphs. After 60,000 characters, a paragraph
        // of 39,998 still fits exactly, while one of 40,000 would make 100,002 and opens a new
        // part.
        if (!current.isEmpty() && current.size() + 2 + paragraphText.size() > kMaxSourceText) close();
        if (!current.isEmpty()) current += QStringLiteral("\n\n");
        current += paragraphText;
    }
    if (!current.isEmpty()) close();
    if (sources.size() > kMaxSources) fail(u"Najviše 80 dijelova teksta po uvozu.");
}

void readPowerPoint(const ZipEntries& entries, const QString& fileName, QList<OfficeTextSource>& sources,
                    OfficeWorkBudget& budget) {
    // A part the list names again is read once.
    QHash<QString, QString> read;
    int number = 0;
    for (const QString& path : presentationSlidePaths(entries, budget)) {
        // Counted before the text is looked at, so labels follow the presentation: with an empty
        // second slide, the sources are numbered 1 and 3.
        ++number;
        auto slideText = read.constFind(path);
        if (slideText == read.constEnd()) {
            OfficeXml slide = readOfficePart(entries, path, budget);
            slideText = read.insert(path, slide.paragraphText(slide.root()));
        }
        if (slideText->size() > kMaxSourceText) fail(u"Slajd je predugačak za izradu kartica.");
        // Charged for repeated slides too, because each repetition adds its text to the sources
        // again even though the part is not read again.
        budget.charge(slideText->size());
        if (!slideText->isEmpty())
            sources.append(
                OfficeTextSource{fileName + QStringLiteral(" · slajd ") + QString::number(number), *slideText});
        // Only slides with text count, so 81 slides of which one is empty still pass.
        if (sources.size() > kMaxSources) fail(u"Najviše 80 slajdova po uvozu.");
    }
}

}  // namespace

QList<OfficeTextSource> extractOfficeText(const OfficeFile& file) {
    QList<OfficeTextSource> sources;
    try {
        const ZipEntries entries = SafeZip::entries(file.bytes);
        OfficeWorkBudget budget(entries);
        const QString fileName = officeFileName(file.name);
        // Lowered just for the extension test; "Plan.DOCX" is accepted and keeps its spelling in
        // the labels.
        const QString lower = fileName.toLower();
        if (lower.endsWith(QLatin1String(".docx"))) readWord(entries, fileName, sources, budget);
        else if (lower.endsWith(QLatin1String(".pptx"))) readPowerPoint(entries, fileName, sources, budget);
        else fail(u"Podržani su moderni .docx i .pptx dokumenti.");
    } catch (const FormatError&) {
        // Keeps the specific sentences raised above from being replaced by the general one below.
        throw;
    } catch (...) {
        fail(u"Office dokument je oštećen, šifriran ili nepodržan.");
    }
    // Reached when the file was read without error but every paragraph or slide was empty, so
    // callers never receive an empty list.
    if (sources.isEmpty()) fail(u"Dokument nema čitljivog teksta. Slike zahtijevaju OCR.");
    return sources;
}

// The file is moved into the task, which therefore owns the bytes for as long as the work runs.
QFuture<QList<OfficeTextSource>> extractOfficeTextAsync(OfficeFile file) {
    return runInBackground([file = std::move(file)] { return extractOfficeText(file); });
}
