/*
 * Feeds small .docx and .pptx packages built in memory to the extractor and compares the labelled
 * texts, or the refusal sentence, that come back. Most cases go through two helpers: one reduces
 * the sources to label and length, the other turns a thrown FormatError into its message. The size
 * limits are probed on both sides of the edge, and the last test takes the same route through a
 * future.
 */
#include "data/ai/office_text_extraction.h"
#include "domain/format_error.h"
#include "support/future_outcome.h"
#include "support/office_samples.h"

#include <gtest/gtest.h>

namespace {

using office_samples::docx;
using office_samples::paragraph;
using office_samples::pptx;

// Holds the length in place of the text, so a failed comparison of 100000-character parts prints a
// short line.
struct Part {
    QString label;
    qsizetype length;
    bool operator==(const Part&) const = default;
};
void PrintTo(const Part& p, std::ostream* os) { *os << p.label.toStdString() << " (" << p.length << ")"; }

QList<Part> partsOf(const QString& name, const QByteArray& bytes) {
    QList<Part> parts;
    for (const OfficeTextSource& source : extractOfficeText({name, bytes})) parts.append({source.label, source.text.size()});
    return parts;
}

// Catches FormatError alone; another exception type escapes and fails the test.
QString sentenceOf(const QString& name, const QByteArray& bytes) {
    try {
        extractOfficeText({name, bytes});
    } catch (const FormatError& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(OfficeTextExtraction, WordParagraphsArePackedUpTo100000Characters) {
    const QString a(50000, 'a');
    // The blank line between paragraphs counts: 50000 + 2 + 49998 is exactly 100000 and stays one
    // part. The label drops the directory.
    EXPECT_EQ(partsOf("/home/ana/bilješke.docx", docx(paragraph(a) + paragraph(QString(49998, 'b')))),
              (QList<Part>{{"bilješke.docx · tekst 1", 100000}}));
    // One character more makes 100001, so the second paragraph opens a new part.
    EXPECT_EQ(partsOf("bilješke.docx", docx(paragraph(a) + paragraph(QString(49999, 'b')))),
              (QList<Part>{{"bilješke.docx · tekst 1", 50000}, {"bilješke.docx · tekst 2", 49999}}));
    EXPECT_EQ(partsOf("b.docx", docx(paragraph("x") + paragraph(QString(100000, 'c')))),
              (QList<Part>{{"b.docx · tekst 1", 1}, {"b.docx · tekst 2", 100000}}));
    // A single paragraph over the limit is refused, not cut.
    EXPECT_EQ(sentenceOf("b.docx", docx(paragraph(QString(100001, 'c')))),
              "Odlomak je predugačak za izradu kartica. Podijeli dokument.");
}

TEST(OfficeTextExtraction, WordTextJoinsParagraphsWithABlankLineAndReadsTableCells) {
    const QList<OfficeTextSource> sources =
        extractOfficeText({"a.docx", docx(paragraph("Uvod") + office_samples::tableRow({"Pojam", "Značenje"}) +
                                          paragraph("   ") + paragraph("Kraj"))});
    // The paragraph of spaces adds neither text nor an extra separator.
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].text, "Uvod\n\nPojam\n\nZnačenje\n\nKraj");
}

TEST(OfficeTextExtraction, MoreThan80WordPartsFailAfterTheWholeDocument) {
    QString body;
    // Two of these need 60000 + 2 + 60000 = 120002 characters, so no two share a part and 81
    // paragraphs give 81 parts.
    for (int i = 0; i < 81; ++i) body += paragraph(QString(60000, QChar('a' + i % 26)));
    EXPECT_EQ(sentenceOf("a.docx", docx(body)), "Najviše 80 dijelova teksta po uvozu.");
    body.clear();
    for (int i = 0; i < 80; ++i) body += paragraph(QString(60000, 'a'));
    EXPECT_EQ(partsOf("a.docx", docx(body)).size(), 80);
}

TEST(OfficeTextExtraction, SlidesWithTextBecomeSourcesNumberedByTheirPlace) {
    // "Naslov", a line break and "Prvi" make 6 + 1 + 4 = 11. The empty second slide yields no
    // source but keeps its number, so the next label says 3.
    EXPECT_EQ(partsOf("predavanje.pptx", pptx({{"Naslov", "Prvi"}, {}, {"Treći"}})),
              (QList<Part>{{"predavanje.pptx · slajd 1", 11}, {"predavanje.pptx · slajd 3", 5}}));
    EXPECT_EQ(extractOfficeText({"p.pptx", pptx({{"Naslov", "Prvi"}})})[0].text, "Naslov\nPrvi");
    EXPECT_EQ(sentenceOf("p.pptx", pptx({{QString(100001, 's')}})), "Slajd je predugačak za izradu kartica.");
}

TEST(OfficeTextExtraction, AtMost80SlidesWithText) {
    QList<QStringList> slides;
    for (int i = 0; i < 81; ++i) slides.append(QStringList{QString::number(i)});
    EXPECT_EQ(sentenceOf("p.pptx", pptx(slides)), "Najviše 80 slajdova po uvozu.");
    // Emptying one slide leaves 80 with text, which is allowed, while the last label still counts
    // all 81.
    slides[40].clear();
    const QList<Part> parts = partsOf("p.pptx", pptx(slides));
    ASSERT_EQ(parts.size(), 80);
    EXPECT_EQ(parts.last().label, "p.pptx · slajd 81");
}

TEST(OfficeTextExtraction, RefusalsAndDamage) {
    EXPECT_EQ(sentenceOf("a.docx", docx("<w:p/>")), "Dokument nema čitljivog teksta. Slike zahtijevaju OCR.");
    EXPECT_EQ(sentenceOf("a.pptx", pptx({{}, {}})), "Dokument nema čitljivog teksta. Slike zahtijevaju OCR.");
    // The bytes are a valid Word package here; the file name's extension alone causes the refusal.
    EXPECT_EQ(sentenceOf("a.odt", docx(paragraph("x"))), "Podržani su moderni .docx i .pptx dokumenti.");
    EXPECT_EQ(sentenceOf("a.docx", pptx({{"x"}})), "Nedostaje dio Office dokumenta.");
    EXPECT_EQ(sentenceOf("a.docx", QByteArray(64, 'x')), "Nepodržana ZIP struktura.") << "the container's own sentence";
}

TEST(OfficeTextExtraction, RunsOnAWorker) {
    const QFuture<QList<OfficeTextSource>> future = extractOfficeTextAsync({"p.pptx", pptx({{"Jedan"}})});
    const QList<OfficeTextSource> sources = resultOf(future);
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0], (OfficeTextSource{"p.pptx · slajd 1", "Jedan"}));
    // The refusal arrives through the future, since a throw from the call itself would not reach
    // failureOf.
    EXPECT_EQ(failureOf(extractOfficeTextAsync({"p.ppt", pptx({{"Jedan"}})})), "Podržani su moderni .docx i .pptx dokumenti.");
}

}  // namespace
