/*
 * Turns the text of a .docx or .pptx file into a deck of question and answer cards. decode opens
 * the archive, sets up one work budget for all of its parts and picks a reader by the file's
 * extension. The reader walks the XML and passes questions and answers to a DeckBuilder, which
 * trims, numbers and limits the cards and finally validates the deck. Failures leave decode as a
 * FormatError carrying a sentence to show.
 */
#include "data/office/office_import.h"

#include "data/async/background_task.h"
#include "data/office/office_package.h"
#include "data/office/office_xml.h"
#include "domain/format_error.h"
#include "domain/safe_zip.h"
#include "domain/text.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qsizetype kMaxCards = 2000;
constexpr qsizetype kMaxTitle = 200;

// Without a final "." and the characters after it, when there is at least one.
QString baseNameOf(const QString& fileName) {
    // "a.b.docx" gives "a.b", while "a." has nothing after its dot and stays whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot < fileName.size() - 1 ? fileName.left(dot) : fileName;
}

// Collects the cards of one import. finish() moves the deck out, so it must be the last call.
class DeckBuilder {
public:
    explicit DeckBuilder(const QString& fileName) {
        const QString base = baseNameOf(fileName);
        // A name of only spaces would make a deck that fails validation for its title.
        deck_.title = text::isBlank(base) ? QStringLiteral("Uvezeni skup") : text::cut(base, kMaxTitle);
        deck_.description = QStringLiteral("Uvezen tekst iz ") + fileName +
                            QStringLiteral(
                                ". Pregledaj kartice prije učenja. Slike, bilješke i oblikovanje "
                                "izvornika nisu uvezeni.");
    }

    // A card whose answer is blank is dropped silently and uses up no number. That test comes
    // before the limit, so after 2000 cards a blank answer still passes, while the next real one
    // fails the import.
    void add(const QString& question, const QString& answer) {
        const QString a = text::trim(answer);
        if (a.isEmpty()) return;
        if (deck_.cards.size() >= kMaxCards) fail(u"Dokument sadrži previše kartica (najviše 2000).");
        SkribCard card;
        card.question.text = text::trim(question);
        card.answer.text = a;
        deck_.cards.append(std::move(card));
    }
    // The number is the place the next card will take among all cards, not among those with this
    // label: after three cards of any kind the label ends in 4.
    QString numbered(const char* label) const { return QLatin1String(label) + QString::number(deck_.cards.size() + 1); }

    SkribDocument finish() {
        if (deck_.cards.isEmpty()) fail(u"Dokument nema tekst za kartice. Skenirane stranice i slike zahtijevaju OCR.");
        deck_.validate(true);
        return std::move(deck_);
    }

private:
    SkribDocument deck_;
};

// A paragraph is a heading by the start of its style id, ignoring case ("Heading1", "Naslov2"), or
// by an outline level of its own.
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

// Walks the body in document order. Paragraphs below a heading are gathered into one card with the
// heading as its question; before the first heading each paragraph becomes a numbered card of its
// own. Heading "A" followed by "x" and "y" gives question "A" and answer "x", blank line, "y".
void readWord(const ZipEntries& entries, DeckBuilder& deck, OfficeWorkBudget& budget) {
    OfficeXml xml = readOfficePart(entries, QStringLiteral("word/document.xml"), budget);
    const pugi::xml_node body = OfficeXml::firstElement(xml.root(), "body");
    // decode turns this into its general sentence about a damaged document.
    if (!body) throw std::runtime_error("no body");

    QString heading;  // empty: none
    QStringList pending;
    const auto flush = [&] {
        // A heading with no paragraphs waiting gives no card here.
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
                // This must come before the heading changes, or the waiting paragraphs would be
                // filed under the new one.
                flush();
                heading = paragraph;
            } else if (heading.isEmpty()) {
                deck.add(deck.numbered("Odlomak "), paragraph);
            } else {
                pending << paragraph;
            }
        } else if (name == "tbl") {
            // Text before the table becomes a card first, which keeps the cards in document order.
            // The heading stays in force, so paragraphs after the table start another card under
            // it.
            flush();
            for (pugi::xml_node row = child.first_child(); row; row = row.next_sibling()) {
                if (row.type() != pugi::node_element || OfficeXml::localName(row) != "tr") continue;
                QStringList cells;
                for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling())
                    if (cell.type() == pugi::node_element && OfficeXml::localName(cell) == "tc")
                        cells << xml.paragraphText(cell);
                // The first cell asks and the others answer, one per line: "Pas", "dog", "hound"
                // gives question "Pas" with "dog" and "hound" as the answer.
                if (cells.size() >= 2 && !cells.first().isEmpty()) {
                    deck.add(cells.first(), cells.mid(1).join(QLatin1Char('\n')));
                } else if (std::any_of(cells.cbegin(), cells.cend(), [](const QString& c) { return !c.isEmpty(); })) {
                    // A row with a single cell, or with nothing in its first, has no question of
                    // its own, so the heading or a numbered label takes that place and the cells
                    // together are the answer.
                    deck.add(heading.isEmpty() ? deck.numbered("Tablica ") : heading, cells.join(QLatin1Char('\n')));
                }
            }
        }
    }
    // The paragraphs after the last heading have no later heading or table to trigger their card.
    flush();
}

// What a slide gives: its title and the lines of its other shapes and table cells.
struct SlideText {
    QString title;
    QString lines;  // joined with blank lines; empty: none
};

// The first title placeholder that has text gives the title; any further one is kept as an
// ordinary line. Table cells are collected in a second pass, so their text follows that of all
// shapes.
SlideText readSlide(OfficeXml& slide) {
    SlideText read;
    QStringList lines;
    for (pugi::xml_node shape : OfficeXml::elements(slide.root(), "sp")) {
        const QString text = slide.paragraphText(shape);
        if (text.isEmpty()) continue;
        if (read.title.isEmpty() && slide.hasTitlePlaceholder(shape)) read.title = text;
        else lines << text;
    }
    for (pugi::xml_node cell : OfficeXml::elements(slide.root(), "tc"))
        if (QString text = slide.paragraphText(cell); !text.isEmpty()) lines << text;
    read.lines = lines.join(QStringLiteral("\n\n"));
    return read;
}

// A slide with only a title still makes a card, with the slide label as question and the title as
// answer. One with no text makes none.
void addSlide(const SlideText& slide, int number, DeckBuilder& deck) {
    const QString slideLabel = QStringLiteral("Slajd ") + QString::number(number);
    if (!slide.lines.isEmpty()) deck.add(slide.title.isEmpty() ? slideLabel : slide.title, slide.lines);
    else if (!slide.title.isEmpty()) deck.add(slideLabel, slide.title);
}

void readPowerPoint(const ZipEntries& entries, DeckBuilder& deck, OfficeWorkBudget& budget) {
    // A part the list names again is read once; each card it gives is still charged.
    QHash<QString, SlideText> read;
    int number = 0;
    for (const QString& path : presentationSlidePaths(entries, budget)) {
        // Slides without text are counted too, so the label matches the slide's position in the
        // presentation.
        ++number;
        auto slide = read.constFind(path);
        if (slide == read.constEnd()) {
            OfficeXml xml = readOfficePart(entries, path, budget);
            slide = read.insert(path, readSlide(xml));
        }
        // A repeated slide is not parsed again, but its text is copied into another card each
        // time, so the charge stands outside the cache check.
        budget.charge(slide->title.size() + slide->lines.size());
        addSlide(*slide, number, deck);
    }
}

}  // namespace

SkribDocument OfficeImport::decode(const QString& name, const QByteArray& bytes) {
    try {
        const ZipEntries entries = SafeZip::entries(bytes);
        // One budget serves the whole import, so the cost of all parts adds up.
        OfficeWorkBudget budget(entries);
        const QString fileName = officeFileName(name);
        DeckBuilder deck(fileName);
        const QString lower = fileName.toLower();
        if (lower.endsWith(QLatin1String(".docx"))) readWord(entries, deck, budget);
        else if (lower.endsWith(QLatin1String(".pptx"))) readPowerPoint(entries, deck, budget);
        else fail(u"Podržani su moderni .docx i .pptx dokumenti.");
        return deck.finish();
    } catch (const FormatError&) {
        // Sentences that already name the exact problem pass unchanged; the handler below would
        // replace them with the general one.
        throw;
    } catch (...) {
        // This also covers the std::runtime_error and std::length_error thrown while reading, such
        // as a spent work budget.
        fail(u"Office dokument je oštećen, šifriran ili nepodržan.");
    }
}

SkribDocument importOfficeFile(const OfficeFile& file) { return OfficeImport::decode(file.name, file.bytes); }

QFuture<SkribDocument> importOfficeFileAsync(OfficeFile file) {
    // The closure takes over the file's name and bytes, so the worker does not depend on the
    // caller's copy.
    return runInBackground([file = std::move(file)] { return importOfficeFile(file); });
}
