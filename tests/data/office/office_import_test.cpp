/*
 * Builds small .docx and .pptx archives in memory, or loads stored ones, runs them through
 * importOfficeFile and compares the resulting cards or the failure message. The helpers stack up:
 * paragraph, table and shape builders return XML fragments, wordXml and slideXml wrap these into a
 * part that declares the prefixes they use, and docx and pptx pack the parts into an archive.
 * Tests of the archive itself use ZipBuilder directly, to falsify single fields. Expected messages
 * are compared word for word, so a changed text in the importer needs the same change here.
 */
#include "data/office/office_import.h"
#include "domain/format_error.h"
#include "support/qt_printers.h"
#include "support/zip_builder.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Cards = std::vector<std::pair<QString, QString>>;

// Keeps only the question and answer texts, in deck order. Fonts, bold ranges and the deck's own
// fields need checks of their own.
Cards cardsOf(const SkribDocument& deck) {
    Cards cards;
    for (const SkribCard& card : deck.cards) cards.emplace_back(card.question.text, card.answer.text);
    return cards;
}

QByteArray fixture(const char* name) {
    // QStringLiteral needs a literal, so SKRIB_TEST_DATA_DIR must expand to a quoted string that
    // joins with the one after it.
    QFile file(QStringLiteral(SKRIB_TEST_DATA_DIR "/office/") + QLatin1String(name));
    // Without this a missing file would reach the importer as empty bytes and show up as a
    // misleading format failure.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture");
    return file.readAll();
}

// Only FormatError is turned into text. Another type of exception escapes and fails the test, so a
// crash-like error cannot pass for a refusal.
QString failure(const QString& name, const QByteArray& bytes) {
    try {
        importOfficeFile({name, bytes});
    } catch (const FormatError& e) {
        return e.message();
    }
    return "(no failure)";
}

// ---- Word files made by hand

const char* const kWordNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

// The body is inserted as raw XML: callers escape special characters themselves, and some tests
// pass broken markup on purpose. The closing sectPr makes every document also check that a body
// element which is neither paragraph nor table yields no card.
QByteArray wordXml(const QString& body) {
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )") +
            kWordNamespaces + "><w:body>" + body + "<w:sectPr/></w:body></w:document>")
        .toUtf8();
}

QByteArray docx(const QByteArray& documentXml) {
    ZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types/>", 8);
    zip.add("word/document.xml", documentXml, 8);
    return zip.build();
}

// Without a style no pStyle element is written at all, which is how a plain paragraph looks. The
// text is not escaped, so "&" or "<" in it reaches the parser as markup.
QString para(const QString& text, const QString& style = {}, const QString& extraProperties = {}) {
    QString properties;
    if (!style.isEmpty()) properties += "<w:pStyle w:val=\"" + style + "\"/>";
    properties += extraProperties;
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

QString heading(const QString& text) { return para(text, "Heading1"); }

QString table(const QList<QStringList>& rows) {
    QString xml = "<w:tbl><w:tblPr/>";
    for (const QStringList& row : rows) {
        xml += "<w:tr>";
        // An empty string still makes a cell with an empty paragraph, so the columns after it keep
        // their positions.
        for (const QString& cell : row) xml += "<w:tc><w:tcPr/>" + (cell.isEmpty() ? "<w:p/>" : para(cell)) + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

// The .docx ending matters, as the importer picks the Word or PowerPoint reader by the file name.
Cards wordCards(const QString& body) { return cardsOf(importOfficeFile({"bilješke.docx", docx(wordXml(body))})); }

// ---- PowerPoint files made by hand

struct Slide {
    QString part;  // e.g. "slide1.xml"
    QString shapes;
};

QString shape(const QString& text, const QString& placeholderType = {}) {
    // Null and empty mean different things here: no argument gives a shape that is no placeholder,
    // while "" gives a placeholder without a type, which counts as body text.
    const QString ph = placeholderType.isNull() ? QString()
                       : placeholderType.isEmpty() ? QStringLiteral("<p:ph/>")
                                                   : "<p:ph type=\"" + placeholderType + "\"/>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/><p:cNvSpPr/><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// Declares the a: and p: prefixes that shape() uses. A fragment with another prefix, such as mc:,
// has to declare it itself.
QByteArray slideXml(const QString& shapes) {
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><p:sld )"
                           R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                           R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
                           "<p:cSld><p:spTree>") +
            shapes + "</p:spTree></p:cSld></p:sld>")
        .toUtf8();
}

// Slides listed in the given order; relationship i targets "slides/<part>".
QByteArray pptx(const QList<Slide>& slides, const QString& extraPresentation = {}, const QString& extraRels = {}) {
    QString rels = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    QString list;
    for (int i = 0; i < slides.size(); ++i) {
        // The same i + 10 goes into the relationship and into the slide list below, which is what
        // ties a list entry to its part. The target is relative to ppt/, so "slides/slide1.xml"
        // means ppt/slides/slide1.xml.
        rels += QString(R"(<Relationship Id="rId%1" Type="slide" Target="slides/%2"/>)").arg(i + 10).arg(slides[i].part);
        // 256 is the smallest slide id the format allows. The numeric id and the r:id are
        // separate, and only the second leads to the part.
        list += QString(R"(<p:sldId id="%1" r:id="rId%2"/>)").arg(256 + i).arg(i + 10);
    }
    rels += extraRels + "</Relationships>";
    const QString presentation =
        R"(<?xml version="1.0" encoding="UTF-8"?><p:presentation )"
        R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
        R"(xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main">)"
        "<p:sldIdLst>" + list + "</p:sldIdLst>" + extraPresentation + "</p:presentation>";
    ZipBuilder zip;
    zip.add("ppt/presentation.xml", presentation.toUtf8(), 8);
    zip.add("ppt/_rels/presentation.xml.rels", rels.toUtf8(), 8);
    // Parts are stored under the names given by the caller, so a test can make the file numbers
    // disagree with the slide order.
    for (const Slide& s : slides) zip.add(("ppt/slides/" + s.part).toUtf8(), slideXml(s.shapes), 8);
    return zip.build();
}

Cards slideCards(const QList<Slide>& slides) { return cardsOf(importOfficeFile({"predavanje.pptx", pptx(slides)})); }

// ---- files made by LibreOffice

TEST(OfficeImportFiles, WordParagraphsWithoutHeadings) {
    // The name carries a folder to show that neither title nor description keeps it.
    const SkribDocument deck = importOfficeFile({"/home/ucenik/paragraphs.docx", fixture("paragraphs.docx")});
    EXPECT_EQ(deck.title, "paragraphs");
    EXPECT_EQ(deck.description, "Uvezen tekst iz paragraphs.docx. Pregledaj kartice prije učenja. Slike, bilješke i "
                                "oblikovanje izvornika nisu uvezeni.");
    EXPECT_EQ(deck.language, "hr");
    EXPECT_TRUE(deck.category.isEmpty());
    EXPECT_TRUE(deck.thumbnail.isNull());
    EXPECT_EQ(cardsOf(deck), (Cards{
                                 {"Odlomak 1", "Prvi odlomak: stanica je osnovna jedinica života."},
                                 {"Odlomak 2", "Drugi odlomak: ribosomi sintetiziraju proteine."},
                                 {"Odlomak 3", "Treći odlomak: mitohondriji daju energiju."},
                             }));
}

TEST(OfficeImportFiles, WordHeadingsTablesAndTextBox) {
    const SkribDocument deck = importOfficeFile({"notes.docx", fixture("notes.docx")});
    EXPECT_EQ(cardsOf(deck),
              (Cards{
                  {"Biologija stanice", "Bilješke za ispit"},  // Title is a heading, Subtitle is not
                  {"Građa stanice", "Stanica je osnovna jedinica života.\n\n"
                                    "Sastoji se od membrane, citoplazme\ti jezgre.\nJezgra čuva DNK."},
                  {"Organeli", "Organeli imaju posebne zadaće."},  // a run holding only a space
                  {"Ribosom", "Sinteza proteina"},
                  {"Mitohondrij", "Stanično disanje\nProizvodi ATP"},
                  {"Organeli", "Bez pojma u prvom stupcu"},
                  // The text box is stored twice (drawing and fallback) and read once, on a line of its own.
                  {"Fotosinteza", "Biljke pretvaraju svjetlost u šećer.\nKlorofil upija svjetlost."},
              }));
    // Formatting in the source file must leave no trace: no font size is set and neither side has
    // bold ranges.
    for (const SkribCard& card : deck.cards) {
        EXPECT_FALSE(card.question.fontSize);
        EXPECT_TRUE(card.question.boldRanges.isEmpty());
        EXPECT_TRUE(card.answer.boldRanges.isEmpty());
    }
}

TEST(OfficeImportFiles, PowerPointSlides) {
    const SkribDocument deck = importOfficeFile({"slides.pptx", fixture("slides.pptx")});
    EXPECT_EQ(deck.title, "slides");
    EXPECT_EQ(cardsOf(deck), (Cards{
                                 {"Sunčev sustav", "Osam planeta kruži oko Sunca.\nNajveći je Jupiter."},
                                 {"Slajd 2", "Pitanja za ponavljanje"},
                                 // slide 3 is empty
                                 {"Slajd 4", "Mjesec je Zemljin prirodni satelit.\nVenera je najtoplija."},
                                 {"Planeti", "Merkur\n\nNajbliži Suncu"},
                             }));
}

TEST(OfficeImportFiles, RunsOnAWorker) {
    // result() waits for the worker, so no event loop is needed here.
    QFuture<SkribDocument> future = importOfficeFileAsync({"slides.pptx", fixture("slides.pptx")});
    EXPECT_EQ(future.result().cards.size(), 4);
    // The bytes are a valid presentation; the .txt name alone makes the import fail.
    QFuture<SkribDocument> failing = importOfficeFileAsync({"slides.txt", fixture("slides.pptx")});
    try {
        // QFuture rethrows the worker's exception in the waiting thread, and it must arrive as
        // FormatError, not as a general exception, for the catch below to match.
        failing.waitForFinished();
        FAIL() << "expected a failure";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Podržani su moderni .docx i .pptx dokumenti.");
    }
}

// ---- Word rules

TEST(OfficeImportWord, HeadingStyles) {
    struct Case {
        const char* name;
        QString paragraph;
        bool heading;
    };
    // Style names match without regard to case and in Croatian too, but "Subtitle" must not match
    // just because it contains "title". Outline levels count from 0, so level 0 makes a heading
    // whatever the style, while 9 stands for body text.
    const Case cases[] = {
        {"Naslov1", para("Naslov", "Naslov1"), true},
        {"heading2", para("Naslov", "heading2"), true},
        {"TITLE", para("Naslov", "TITLE"), true},
        {"Subtitle", para("Naslov", "Subtitle"), false},
        {"plain", para("Naslov"), false},
        {"outline level", para("Naslov", "Normal", "<w:outlineLvl w:val=\"0\"/>"), true},
        {"outline level 9 is body text", para("Naslov", "Normal", "<w:outlineLvl w:val=\"9\"/>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cards cards = wordCards(c.paragraph + para("Tekst"));
        // A heading becomes the question of the card below it. A paragraph that is not one makes a
        // numbered card of its own, so the same two paragraphs give one card or two.
        EXPECT_EQ(cards, c.heading ? (Cards{{"Naslov", "Tekst"}})
                                   : (Cards{{"Odlomak 1", "Naslov"}, {"Odlomak 2", "Tekst"}}));
    }
}

TEST(OfficeImportWord, HeadingsGatherTheParagraphsUnderThem) {
    // Paragraphs under one heading share a card, with a blank line between them.
    EXPECT_EQ(wordCards(heading("Prvi") + para("a") + para("b") + heading("Drugi") + para("c")),
              (Cards{{"Prvi", "a\n\nb"}, {"Drugi", "c"}}));
    // A heading followed directly by another has no answer to show, so it makes no card.
    EXPECT_EQ(wordCards(heading("Bez teksta") + heading("Drugi") + para("c")), (Cards{{"Drugi", "c"}}));
    // Text before the first heading gets a numbered question. The paragraph of spaces is dropped
    // before joining, or the answer would begin with a blank line.
    EXPECT_EQ(wordCards(para("uvod") + heading("Prvi") + para("   ") + para("a")),
              (Cards{{"Odlomak 1", "uvod"}, {"Prvi", "a"}}));
}

TEST(OfficeImportWord, TableRows) {
    // The first cell is the question and the rest the answer; a row with a term but no answer
    // makes no card. The number in "Tablica 2" counts cards, not rows: in the one-column table
    // below, "dva" stands in the third row but is the second card.
    EXPECT_EQ(wordCards(table({{"pojam", "značenje"}, {"", "bez pojma"}, {"samo", ""}, {"", ""}})),
              (Cards{{"pojam", "značenje"}, {"Tablica 2", "bez pojma"}}));
    // One column: every row with text is a card of its own.
    EXPECT_EQ(wordCards(table({{"jedan"}, {""}, {"dva"}})), (Cards{{"Tablica 1", "jedan"}, {"Tablica 2", "dva"}}));
    // Paragraphs under a heading come before the rows; the heading stays for the rows and after.
    EXPECT_EQ(wordCards(heading("Pojmovi") + para("uvod") + table({{"", "x", "y"}}) + para("poslije")),
              (Cards{{"Pojmovi", "uvod"}, {"Pojmovi", "x\ny"}, {"Pojmovi", "poslije"}}));
    // Three cells: the other cells joined, empty ones kept.
    EXPECT_EQ(wordCards(table({{"p", "a", "", "b"}})), (Cards{{"p", "a\n\nb"}}));
}

TEST(OfficeImportWord, TextOfRuns) {
    // A tab element becomes \t, while br and cr both become a line break. The preserved space
    // stays, entities and CDATA are read as plain characters, and deleted text kept by change
    // tracking is left out.
    const QString runs =
        "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t xml:space=\"preserve\"> </w:t>"
        "<w:t>d&amp;e</w:t><w:t><![CDATA[<f>]]></w:t><w:delText>obrisano</w:delText></w:r></w:p>";
    EXPECT_EQ(wordCards(runs), (Cards{{"Odlomak 1", "a\tb\nc\n d&e<f>"}}));
    // Content controls and other body elements are skipped whole.
    EXPECT_EQ(wordCards("<w:sdt><w:sdtContent>" + para("skriveno") + "</w:sdtContent></w:sdt>" + para("vidljivo")),
              (Cards{{"Odlomak 1", "vidljivo"}}));
}

TEST(OfficeImportWord, ReadsUtf8WhateverTheDeclarationSays) {
    QByteArray xml = wordXml(para("čćžšđ"));
    // Only the label changes; the bytes stay UTF-8. A reader that trusted the label would turn
    // each of these two-byte letters into two wrong characters.
    xml.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    EXPECT_EQ(cardsOf(importOfficeFile({"a.docx", docx(xml)})), (Cards{{"Odlomak 1", "čćžšđ"}}));
    xml.prepend("\xEF\xBB\xBF");  // a byte-order mark
    EXPECT_EQ(cardsOf(importOfficeFile({"a.docx", docx(xml)})), (Cards{{"Odlomak 1", "čćžšđ"}}));
}

TEST(OfficeImportWord, DeckTitleFromTheFileName) {
    struct Case {
        QString name;
        QString title;
        QString inDescription;
    };
    const QString long250(250, QChar('x'));
    // The title is the name without its folder, with either kind of slash, and without the last
    // extension only, so "kemija.v2.docx" gives "kemija.v2". A blank rest falls back to "Uvezeni
    // skup". Titles are cut to 200 characters, while the description keeps the full file name.
    const Case cases[] = {
        {"ZAPISI.DOCX", "ZAPISI", "ZAPISI.DOCX"},
        {".docx", "Uvezeni skup", ".docx"},
        {"   .docx", "Uvezeni skup", "   .docx"},
        {"C:\\Users\\ana\\kemija.v2.docx", "kemija.v2", "kemija.v2.docx"},
        {"/home/ana/povijest.docx", "povijest", "povijest.docx"},
        {long250 + ".docx", long250.left(200), long250 + ".docx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const SkribDocument deck = importOfficeFile({c.name, docx(wordXml(para("tekst")))});
        EXPECT_EQ(deck.title, c.title);
        EXPECT_TRUE(deck.description.startsWith("Uvezen tekst iz " + c.inDescription + ". "));
    }
}

TEST(OfficeImportWord, CardLimits) {
    QString body;
    for (int i = 0; i < 2000; ++i) body += para("p");
    // The limit is inclusive: 2000 cards pass, and one more refuses the whole document instead of
    // dropping the surplus.
    EXPECT_EQ(wordCards(body).size(), 2000u);
    EXPECT_EQ(failure("a.docx", docx(wordXml(body + para("još jedan")))), "Dokument sadrži previše kartica (najviše 2000).");
    EXPECT_EQ(failure("a.docx", docx(wordXml(para(QString(20001, 'x'))))), "Tekst je predugačak.");
    // A heading alone makes no card, and a deck without cards is reported as a failure, not
    // returned empty.
    EXPECT_EQ(failure("a.docx", docx(wordXml(heading("samo naslov") + para("  ")))),
              "Dokument nema tekst za kartice. Skenirane stranice i slike zahtijevaju OCR.");
}

// ---- PowerPoint rules

TEST(OfficeImportPowerPoint, SlideCards) {
    // A title with nothing under it would leave the answer empty, so it moves to the answer and
    // the question is numbered.
    EXPECT_EQ(slideCards({{"slide1.xml", shape("Naslov", "title")}}), (Cards{{"Slajd 1", "Naslov"}}));
    // A centred title counts as a title, and the shape holding only spaces adds no blank line to
    // the answer.
    EXPECT_EQ(slideCards({{"slide1.xml", shape("Naslov", "ctrTitle") + shape("tekst") + shape("   ")}}),
              (Cards{{"Naslov", "tekst"}}));
    // The first title becomes the question even though body text comes before it. A second title
    // is treated as ordinary text and keeps its place in the shape order.
    EXPECT_EQ(slideCards({{"slide1.xml", shape("tijelo", "") + shape("Prvi", "title") + shape("Drugi", "title")}}),
              (Cards{{"Prvi", "tijelo\n\nDrugi"}}));
    EXPECT_EQ(slideCards({{"slide1.xml", shape("a") + shape("b")}}), (Cards{{"Slajd 1", "a\n\nb"}}));
    // Shapes inside a group count; a fallback copy does not.
    EXPECT_EQ(slideCards({{"slide1.xml", "<p:grpSp>" + shape("u grupi") + "</p:grpSp>"
                                         "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice>" + shape("novo") +
                                         "</mc:Choice><mc:Fallback>" + shape("staro") +
                                         "</mc:Fallback></mc:AlternateContent>"}}),
              (Cards{{"Slajd 1", "u grupi\n\nnovo"}}));
}

TEST(OfficeImportPowerPoint, NumbersFollowTheSlideList) {
    // The number is the position in the slide list, whatever the part is called: slide7.xml comes
    // first and is "Slajd 1". The empty second slide makes no card but still uses up its number,
    // so the next is "Slajd 3".
    EXPECT_EQ(slideCards({{"slide7.xml", shape("sedmi dio")}, {"slide2.xml", ""}, {"slide1.xml", shape("prvi dio")}}),
              (Cards{{"Slajd 1", "sedmi dio"}, {"Slajd 3", "prvi dio"}}));
}

TEST(OfficeImportPowerPoint, SectionListsAreNotSlides) {
    // PowerPoint keeps its sections in a second list whose entries are also called sldId, in
    // another namespace and without an r:id. Id 256 is the one pptx() gives the first slide, so a
    // reader matching on the element name alone would meet that slide twice.
    const QString sections =
        "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst><p14:section name=\"A\">"
        "<p14:sldIdLst><p14:sldId id=\"256\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
    const QByteArray file = pptx({{"slide1.xml", shape("jedini")}}, sections);
    EXPECT_EQ(cardsOf(importOfficeFile({"a.pptx", file})), (Cards{{"Slajd 1", "jedini"}}));
}

TEST(OfficeImportPowerPoint, SlideReferences) {
    // The slide always points to rIdX. Each case then defines that relationship differently, or
    // not at all.
    const QString badSlide = R"(<p:sldIdLst><p:sldId id="300" r:id="rIdX"/></p:sldIdLst>)";
    struct Case {
        const char* name;
        QString rel;
    };
    const Case cases[] = {
        {"missing", ""},
        {"external", R"(<Relationship Id="rIdX" TargetMode="External" Target="slides/slide1.xml"/>)"},
        {"outside the slides", R"(<Relationship Id="rIdX" Target="notesSlides/slide1.xml"/>)"},
        {"climbing out", R"(<Relationship Id="rIdX" Target="../../../ppt/slides/slide1.xml"/>)"},
        {"with a scheme", R"(<Relationship Id="rIdX" Target="file:///ppt/slides/slide1.xml"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipBuilder zip;
        QByteArray presentation = (QStringLiteral(
            R"(<p:presentation xmlns:p="urn:p" xmlns:r="urn:r">)") + badSlide + "</p:presentation>").toUtf8();
        zip.add("ppt/presentation.xml", presentation, 8);
        zip.add("ppt/_rels/presentation.xml.rels",
                ("<Relationships>" + c.rel + "</Relationships>").toUtf8(), 8);
        // The slide is present in every one of these archives, so the failure comes from the
        // reference and not from a missing part.
        zip.add("ppt/slides/slide1.xml", slideXml(shape("x")), 8);
        EXPECT_EQ(failure("a.pptx", zip.build()), "Neispravna veza na slajd.");
    }
    // An absolute target inside the package is fine, and the plain numeric id is not the reference.
    ZipBuilder zip;
    // The plain id says rIdY, which leads to slide2.xml with "drugi"; the r:id says rIdX, which
    // leads to slide1.xml. Getting "prvi" proves that the namespaced attribute was read.
    zip.add("ppt/presentation.xml", R"(<p:presentation xmlns:p="urn:p" xmlns:r="urn:r"><p:sldIdLst>)"
                                    R"(<p:sldId id="rIdY" r:id="rIdX"/></p:sldIdLst></p:presentation>)", 8);
    zip.add("ppt/_rels/presentation.xml.rels",
            R"(<Relationships><Relationship Id="rIdY" Target="slides/slide2.xml"/>)"
            R"(<Relationship Id="rIdX" Target="/ppt/slides/slide1.xml"/></Relationships>)", 8);
    zip.add("ppt/slides/slide1.xml", slideXml(shape("prvi")), 8);
    zip.add("ppt/slides/slide2.xml", slideXml(shape("drugi")), 8);
    EXPECT_EQ(cardsOf(importOfficeFile({"a.pptx", zip.build()})), (Cards{{"Slajd 1", "prvi"}}));
}

TEST(OfficeImportPowerPoint, TableCellsJoinTheLines) {
    // Each cell gives one line. The empty middle cell keeps its line too, which is where the blank
    // line between "Merkur" and "vruć" comes from.
    const QString frame = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr>"
                          "<a:tc><a:txBody><a:p><a:r><a:t>Merkur</a:t></a:r></a:p></a:txBody></a:tc>"
                          "<a:tc><a:txBody><a:p/></a:txBody></a:tc>"
                          "<a:tc><a:txBody><a:p><a:r><a:t>vruć</a:t></a:r></a:p></a:txBody></a:tc>"
                          "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    EXPECT_EQ(slideCards({{"slide1.xml", shape("Planeti", "title") + frame}}), (Cards{{"Planeti", "Merkur\n\nvruć"}}));
}

TEST(OfficeImportPowerPoint, SlideNumberDateAndFooterAreLeftOut) {
    // As a slide master fills them in: the number, the date and the footer on every slide.
    const QString furniture = shape("3", "sldNum") + shape("18.12.2026.", "dt") + shape("Biologija 1", "ftr");
    // The second slide has nothing but these shapes and counts as empty: it gives no card, yet the
    // third slide stays "Slajd 3".
    EXPECT_EQ(slideCards({{"slide1.xml", shape("Stanica", "title") + shape("Osnovna jedinica života") + furniture},
                          {"slide2.xml", furniture},
                          {"slide3.xml", furniture + shape("Samo tekst")}}),
              (Cards{{"Stanica", "Osnovna jedinica života"}, {"Slajd 3", "Samo tekst"}}));
    // Other placeholders keep their text, a body placeholder too.
    EXPECT_EQ(slideCards({{"slide1.xml", shape("Podnaslov", "subTitle") + shape("Tijelo", "body")}}),
              (Cards{{"Slajd 1", "Podnaslov\n\nTijelo"}}));
}

// A run holding a DrawingML text box with these paragraphs, as Word and LibreOffice anchor one.
QString textBox(const QStringList& paragraphs) {
    QString content;
    for (const QString& p : paragraphs) content += "<w:p><w:r><w:t>" + p + "</w:t></w:r></w:p>";
    // The w: prefix is not declared here, so the fragment is usable only inside wordXml. The other
    // prefixes are declared on the spot with short stand-alone names.
    return "<w:r><w:drawing><wp:anchor xmlns:wp=\"urn:wp\"><a:graphic xmlns:a=\"urn:a\"><a:graphicData>"
           "<wps:wsp xmlns:wps=\"urn:wps\"><wps:txbx><w:txbxContent>" + content +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

TEST(OfficeImportWord, TextBoxesStaySeparatePiecesOfText) {
    const auto run = [](const QString& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; };
    struct Case {
        const char* what;
        QString body;
        Cards cards;
    };
    // A text box sits inside a paragraph, so its text belongs to the same card, but it must start
    // and end on lines of its own or words would run together, as in "Terminaland". Runs of one
    // paragraph are the opposite case: Word splits them anywhere, even within a sentence, so they
    // join with nothing between.
    const Case cases[] = {
        {"a box after the paragraph's words", "<w:p>" + run("Open Terminal") + textBox({"and type ls"}) + "</w:p>",
         {{"Odlomak 1", "Open Terminal\nand type ls"}}},
        {"words after the box", "<w:p>" + textBox({"Mac OS X"}) + run("Vishaal Rajani") + "</w:p>",
         {{"Odlomak 1", "Mac OS X\nVishaal Rajani"}}},
        {"two boxes side by side, one of two paragraphs",
         "<w:p>" + textBox({"prvi", "drugi"}) + textBox({"treći"}) + "</w:p>", {{"Odlomak 1", "prvi\ndrugi\ntreći"}}},
        // A VML frame, as older files and fallbacks hold it.
        {"a framed text box", "<w:p>" + run("Uvod") +
                                  "<w:r><w:pict><v:shape xmlns:v=\"urn:v\"><v:textbox><w:txbxContent><w:p>"
                                  "<w:pPr><w:framePr w:w=\"2000\"/></w:pPr>" +
                                  run("okvir") + "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
         {{"Odlomak 1", "Uvod\nokvir"}}},
        {"runs of one paragraph still join", "<w:p>" + run("Open ") + run("Terminal") + "</w:p>",
         {{"Odlomak 1", "Open Terminal"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordCards(c.body), c.cards) << c.what;
}

// ---- the container and the parts

TEST(OfficeImportErrors, ContainerAndParts) {
    const QByteArray good = wordXml(para("tekst"));
    struct Case {
        const char* name;
        QString fileName;
        QByteArray bytes;
        QString message;
    };
    ZipBuilder wrongCrc;
    // The content is intact and only the recorded checksum is false, so the XML would parse if the
    // checksum were not compared.
    wrongCrc.add("word/document.xml", good, 8).crc = 1234;
    ZipBuilder shortPart;
    // Declares ten bytes more than the part unpacks to. Both size fields get the same false value,
    // so they agree with each other and only the unpacked length gives them away.
    shortPart.add("word/document.xml", good, 8).size = std::uint32_t(good.size() + 10);
    shortPart.entry(0).localSize = std::uint32_t(good.size() + 10);
    ZipBuilder longPart;
    // Declares ten bytes fewer, so unpacking runs past the promised size and is stopped with a
    // message of its own.
    longPart.add("word/document.xml", good, 8).size = std::uint32_t(good.size() - 10);
    longPart.entry(0).localSize = std::uint32_t(good.size() - 10);
    ZipBuilder brokenStream;
    // Replaces the compressed bytes only. The low bits of 0xFF give a deflate block type of 3,
    // which is reserved, so decoding fails at the first block.
    brokenStream.add("word/document.xml", good, 8).stored = QByteArray("\xff\xff\xff\xff", 4);
    ZipBuilder noDocument;
    noDocument.add("word/other.xml", good, 8);
    ZipBuilder docxPart;
    docxPart.add("word/document.xml", good, 8);

    const QString damaged = "Office dokument je oštećen, šifriran ili nepodržan.";
    // The file name picks the reader before the content matters: a good Word archive fails as .odt
    // for its kind, and as .pptx for lacking a presentation part. The bad UTF-8 case swaps its
    // bytes in after encoding, because a QString cannot carry an invalid sequence through
    // toUtf8().
    const Case cases[] = {
        {"not an archive", "a.docx", "obični tekst, nije arhiva", "Nepodržana ZIP struktura."},
        {"other kind", "a.odt", docxPart.build(), "Podržani su moderni .docx i .pptx dokumenti."},
        {"missing part", "a.docx", noDocument.build(), "Nedostaje dio Office dokumenta."},
        {"missing presentation", "a.pptx", docxPart.build(), "Nedostaje dio Office dokumenta."},
        {"wrong CRC", "a.docx", wrongCrc.build(), "Oštećen XML zapis u Office arhivi."},
        {"shorter than declared", "a.docx", shortPart.build(), "Oštećen XML zapis u Office arhivi."},
        {"longer than declared", "a.docx", longPart.build(), "Raspakirani zapis prelazi dopuštenu veličinu."},
        {"broken deflate", "a.docx", brokenStream.build(), "Sažeti podaci ZIP zapisa su oštećeni."},
        {"bad UTF-8", "a.docx", docx(wordXml(para("BAD")).replace("BAD", "\xC3\x28")), "Neispravan UTF-8 zapis."},
        {"malformed XML", "a.docx", docx(wordXml("<w:p><w:r>")), "Neispravan XML zapis u Office dokumentu."},
        {"no body", "a.docx", docx(R"(<w:document xmlns:w="urn:w"><w:p/></w:document>)"), damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.fileName, c.bytes), c.message);
    }
}

TEST(OfficeImportErrors, DocumentTypeDeclarationsAreRefused) {
    const QByteArray entity = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY x "xxxxxxxx">]>)"
                              R"(<w:document xmlns:w="urn:w"><w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>)";
    // This document is well-formed and declares nothing, but is refused all the same: the check
    // looks for the markers anywhere in the text, before any parsing, so it cannot be misled by
    // context.
    QByteArray inComment = wordXml(para("tekst"));
    inComment.replace("<w:body>", "<w:body><!-- <!DOCTYPE in a comment -->");
    QByteArray entityWord = wordXml(para("<!ENTITY"));  // not even well-formed text, refused first
    for (const QByteArray& xml : {entity, inComment, entityWord})
        EXPECT_EQ(failure("a.docx", docx(xml)), "Nepodržan XML dokument.");
}

// ---- deep nesting: linear work, no recursion

TEST(OfficeImportNesting, DeepParagraphsAreReadInLinearTime) {
    constexpr int depth = 100000;
    QString nested;
    // A level takes 11 characters, 5 to open and 6 to close, so 14 leaves ample room for the run
    // in the middle and the string never has to grow.
    nested.reserve(depth * 14);
    for (int i = 0; i < depth; ++i) nested += "<w:p>";
    nested += "<w:r><w:t>dno</w:t></w:r>";
    for (int i = 0; i < depth; ++i) nested += "</w:p>";
    // At the top of the body the paragraph is one card.
    EXPECT_EQ(wordCards(nested), (Cards{{"Odlomak 1", "dno"}}));
    // In a table cell every nested paragraph repeats the text: far too long for a side.
    EXPECT_EQ(failure("a.docx", docx(wordXml("<w:tbl><w:tr><w:tc>" + nested + "</w:tc></w:tr></w:tbl>"))),
              "Tekst je predugačak.");
}

TEST(OfficeImportNesting, DeepShapesStopCleanly) {
    constexpr int depth = 100000;
    QString nested;
    // Each shape opens inside the text body of the one before, after that body's own paragraph is
    // closed. The markup is well-formed, so the failure comes from the nesting and not from the
    // XML parser.
    for (int i = 0; i < depth; ++i) nested += "<p:sp><p:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p>";
    for (int i = 0; i < depth; ++i) nested += "</p:txBody></p:sp>";
    EXPECT_EQ(failure("a.pptx", pptx({{"slide1.xml", nested}})), "Office dokument je oštećen, šifriran ili nepodržan.");
}

TEST(OfficeImportNesting, DeepElementsWithoutTextFailAsEmpty) {
    constexpr int depth = 100000;
    QString nested;
    for (int i = 0; i < depth; ++i) nested += "<w:x>";
    for (int i = 0; i < depth; ++i) nested += "</w:x>";
    // The same depth is tried in a paragraph and in a table cell, which are read in different
    // ways. Unknown elements are no error at any depth here; the document is refused only because
    // no text is left for a card.
    EXPECT_EQ(failure("a.docx", docx(wordXml("<w:p>" + nested + "</w:p><w:tbl><w:tr><w:tc>" + nested +
                                             "</w:tc></w:tr></w:tbl>"))),
              "Dokument nema tekst za kartice. Skenirane stranice i slike zahtijevaju OCR.");
}

}  // namespace
