/*
 * Runs whole scans with the real recogniser, from files on disk to the answer and its progress
 * messages. Each test draws its own page, sends the path through the channel and pumps until the
 * answer arrives, then looks at the label, text, image bytes and picture crops of each page. Text
 * is judged by edit distance, not equality, since recognition may miss a letter.
 */
#include "page_reader_fixture.h"
#include "page_samples.h"

#include <QFile>

namespace {

class TextRecognitionTest : public PageReaderFixture {};

// Rich in letters with Croatian diacritics. Joined with a space the two lines are 68 characters,
// so a bound of 0.95 allows three wrong characters (1 - 3/68 = 0.956) but not four (0.941).
const QStringList kCroatian{u"Šišmiš čuva žuto đurđevsko cvijeće"_qs, u"u hladnoj špilji pokraj Ćićarije."_qs};
const QList<QStringList> kPdfPages{{u"Prva stranica: Mitohondrij je elektrana stanice."_qs},
                                   {u"Druga stranica: Jezgra čuva nasljednu uputu."_qs}};

TEST_F(TextRecognitionTest, PhotoAndPdfPagesAreReadInOrderWithProgressBeforeTheAnswer) {
    page_samples::writePhoto(path("rečenica.png"), kCroatian);
    // The upper-case extension is deliberate: the file must still be opened as a PDF, and the
    // label must still lose it.
    page_samples::writePdf(path("Poglavlje.PDF"), kPdfPages);
    // The number and the empty string are not usable paths and must be passed over without an
    // error or a page of their own. That leaves one photo and two PDF pages, the three pages
    // expected below.
    EncodableList paths{EncodableValue(path("rečenica.png")), EncodableValue(5), EncodableValue(""),
                        EncodableValue(path("Poglavlje.PDF"))};
    const auto answer = call("scanFiles", pathsOf(paths));
    ASSERT_TRUE(waitFor(answer));
    ASSERT_EQ(answer->outcome, "success");
    const EncodableList& pages = *answer->value.list();
    ASSERT_EQ(pages.size(), 3u);

    EXPECT_EQ(*pages[0].member("label")->string(), u"rečenica"_qs);
    const QString photoText = *pages[0].member("text")->string();
    EXPECT_GE(page_samples::characterAccuracy(kCroatian.join(' '), photoText), 0.95) << photoText.toStdString();
    EXPECT_TRUE(pages[0].member("image")->bytes()->startsWith("\x89PNG"));

    // The photo is page 0, so PDF page i is found at i + 1, and its label also counts from 1.
    for (int i = 0; i < 2; ++i) {
        const EncodableValue& page = pages[i + 1];
        EXPECT_EQ(*page.member("label")->string(), QString("Poglavlje · stranica %1").arg(i + 1));
        const QString text = *page.member("text")->string();
        EXPECT_GE(page_samples::characterAccuracy(kPdfPages[i].join(' '), text), 0.95) << text.toStdString();
        const QImage rendered = QImage::fromData(*page.member("image")->bytes(), "PNG");
        EXPECT_EQ(std::max(rendered.width(), rendered.height()), 2000) << "rendered at 2000 pixels on its long side";

        // The empty lower part of the page is offered as a picture crop.
        ASSERT_NE(page.member("candidates"), nullptr);
        const EncodableList& candidates = *page.member("candidates")->list();
        ASSERT_GE(candidates.size(), 1u);
        EXPECT_LE(candidates.size(), 3u);
        EXPECT_GE(candidates[0].bytes()->size(), 8000);
    }

    // Progress: the sentences of the scan in their order, counts rising. Texts are coalesced: one
    // replaced before the main thread took it is never sent.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(answer->progressBefore, progress.size()) << "no progress after the answer";
    // Only the last message is sure to arrive, so it alone is compared exactly, count included.
    EXPECT_EQ(progress.last(), (std::pair<qint64, QString>{3, "Obrađeno stranica: 3"}));
    const QStringList order{u"OCR jezik: hr-HR…"_qs,       u"Otvaram odabranu datoteku…"_qs, u"Pripremam fotografiju…"_qs,
                            u"Čitam tekst fotografije…"_qs, u"Obrađeno stranica: 1"_qs,      u"Otvaram odabranu datoteku…"_qs,
                            u"Otvaram PDF dokument…"_qs,    u"Pripremam PDF stranicu 1…"_qs, u"Čitam tekst PDF stranice 1…"_qs,
                            u"Obrađeno stranica: 2"_qs,     u"Pripremam PDF stranicu 2…"_qs, u"Čitam tekst PDF stranice 2…"_qs,
                            u"Obrađeno stranica: 3"_qs};
    // Walks through the expected order without ever turning back, because one sentence occurs
    // twice and a plain lookup would find the wrong one. If the first message is followed directly
    // by "Pripremam fotografiju…", at moves from 0 to 2 and the skipped sentence is accepted.
    qsizetype at = 0;
    qint64 count = 0;
    for (const auto& [processed, message] : progress) {
        while (at < order.size() && order[at] != message) ++at;
        ASSERT_LT(at, order.size()) << "out of order: " << message.toStdString();
        // Equal counts are fine, since several sentences belong to one page; only a falling count
        // is wrong.
        EXPECT_GE(processed, count);
        count = processed;
    }
}

// With no words found, the whole band between the margins is one gap. On a page of 1400 by 2000 a
// twentieth is 70 columns and 100 rows, which leaves 1400 - 2 × 70 = 1260 by 2000 - 2 × 100 =
// 1800.
TEST_F(TextRecognitionTest, APageWithoutWordsOffersTheBandInsideItsMargins) {
    page_samples::picture(QSize(1400, 2000)).save(path("slika.png"));
    const auto answer = scan({path("slika.png")});
    ASSERT_TRUE(waitFor(answer));
    ASSERT_EQ(answer->outcome, "success");
    const EncodableValue* candidates = answer->value.list()->at(0).member("candidates");
    ASSERT_NE(candidates, nullptr);
    ASSERT_EQ(candidates->list()->size(), 1u);
    // Rows 100 to 1900, without a twentieth of the width at each side.
    EXPECT_EQ(QImage::fromData(*candidates->list()->at(0).bytes(), "PNG").size(), QSize(1260, 1800));
}

// 199 rows is one less than the smallest page that is searched for gaps. The member is then absent
// altogether, not an empty list, so a reader of the answer must check for null.
TEST_F(TextRecognitionTest, ANarrowPageOffersNoCandidates) {
    page_samples::photo({"Kratko"}, QSize(800, 199)).save(path("traka.png"));
    const auto answer = scan({path("traka.png")});
    ASSERT_TRUE(waitFor(answer));
    ASSERT_EQ(answer->outcome, "success");
    EXPECT_EQ(answer->value.list()->at(0).member("candidates"), nullptr);
}

// The answer must carry the file's own bytes: decoding and saving the JPEG again would change
// them. The accuracy bound is 0.9 here, looser than the 0.95 of the other pages.
TEST_F(TextRecognitionTest, LargePhotosAreReadScaledButSentWhole) {
    page_samples::photo(kCroatian, QSize(4000, 3000)).save(path("velika.jpg"), "JPG", 60);
    const auto answer = scan({path("velika.jpg")});
    ASSERT_TRUE(waitFor(answer));
    ASSERT_EQ(answer->outcome, "success");
    const EncodableValue& page = answer->value.list()->at(0);
    QFile file(path("velika.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(*page.member("image")->bytes(), file.readAll());
    EXPECT_GE(page_samples::characterAccuracy(kCroatian.join(' '), *page.member("text")->string()), 0.9);
}

}  // namespace
