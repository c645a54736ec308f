/*
 * Runs the page reader with generated pictures in a temporary directory and checks its answers
 * word for word. Requests pass through argument checks and a busy check before a scan starts; the
 * scan then reports progress and ends in one list of pages or one error. Because scans are
 * asynchronous, the tests that interrupt one first wait for a progress call, so that the cancel or
 * shutdown hits a scan already under way.
 */
#include "page_reader_fixture.h"
#include "page_samples.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

class PageReaderServiceTest : public PageReaderFixture {};

TEST_F(PageReaderServiceTest, ArgumentsAreCheckedBeforeAScanStarts) {
    const QString range = "error invalid_sources Odaberi 1–80 fotografija ili PDF datoteka.";
    // One more than the 80 the message allows.
    EncodableList many(81, EncodableValue("/tmp/a.png"));
    struct Case {
        const char* name;
        EncodableValue arguments;
        QString outcome;
    };
    const Case cases[] = {
        {"81 paths", pathsOf(many), range},
        {"no paths", pathsOf({}), range},
        {"a list instead of a map", EncodableValue(EncodableList{EncodableValue("/tmp/a.png")}), range},
        {"paths not a list", EncodableValue(EncodableMap{{EncodableValue("paths"), EncodableValue("/tmp/a.png")}}), range},
        {"no usable path", pathsOf({EncodableValue(""), EncodableValue(5), EncodableValue(nullptr)}),
         "error invalid_sources Odabrane datoteke nije moguće otvoriti."},
    };
    for (const Case& c : cases) {
        const auto answer = call("scanFiles", c.arguments);
        // Each answer is awaited before the next case is sent, and the case name tells which row
        // failed.
        ASSERT_TRUE(waitFor(answer)) << c.name;
        EXPECT_EQ(answer->outcome, c.outcome) << c.name;
    }
    const auto other = call("scanPages");
    ASSERT_TRUE(waitFor(other));
    EXPECT_EQ(other->outcome, "not implemented");
    // Cancelling with no scan running is no error: it succeeds with a null value.
    const auto cancel = call("cancelScan");
    ASSERT_TRUE(waitFor(cancel));
    EXPECT_EQ(cancel->outcome, "success");
    EXPECT_TRUE(cancel->value.isNull());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(PageReaderServiceTest, ABusyReaderRefusesASecondScanAndAnswersTheFirst) {
    page_samples::writePhoto(path("prva.png"), {"Prva stranica"});
    // The same file twice is not merged: it yields two pages, as the size check below confirms.
    const auto first = scan({path("prva.png"), path("prva.png")});
    const auto second = scan({path("prva.png")});
    // Sent while the first scan is busy to pin the order of checks. The count comes first, so 81
    // paths are still called invalid; the busy check comes before the search for usable paths, so
    // a single empty path gets ocr_busy.
    const auto badWhileBusy = call("scanFiles", pathsOf(EncodableList(81, EncodableValue("x"))));
    const auto emptyWhileBusy = call("scanFiles", pathsOf({EncodableValue("")}));
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(second->outcome, "error ocr_busy Prepoznavanje teksta već je u tijeku.");
    ASSERT_TRUE(waitFor(badWhileBusy));
    EXPECT_EQ(badWhileBusy->outcome, "error invalid_sources Odaberi 1–80 fotografija ili PDF datoteka.");
    ASSERT_TRUE(waitFor(emptyWhileBusy));
    EXPECT_EQ(emptyWhileBusy->outcome, "error ocr_busy Prepoznavanje teksta već je u tijeku.");
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(first->outcome, "success");
    EXPECT_EQ(first->value.list()->size(), 2u);

    // Idle again: the next scan runs, with the count from 0.
    progress.clear();
    const auto again = scan({path("prva.png")});
    ASSERT_TRUE(waitFor(again));
    EXPECT_EQ(again->outcome, "success");
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (std::pair<qint64, QString>{1, "Obrađeno stranica: 1"}));
}

TEST_F(PageReaderServiceTest, AMissingSecondPathFailsTheWholeScanWithTheSystemCode) {
    page_samples::writePhoto(path("prva.png"), {"Prva stranica"});
    // The first picture is readable, yet the answer is only an error: pages already read are not
    // handed over when a later path fails.
    const auto answer = scan({path("prva.png"), path("nema.png")});
    ASSERT_TRUE(waitFor(answer));
    EXPECT_EQ(answer->outcome, "error ocr_failed Prepoznavanje teksta nije uspjelo (kôd 0x2).");
}

TEST_F(PageReaderServiceTest, AFileThatIsNoPictureFailsWithASentence) {
    QFile file(path("tekst.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is plain text, so the failure comes from reading the
    // content, not from a missing file.
    file.write("ovo nije slika");
    file.close();
    const auto answer = scan({path("tekst.png")});
    ASSERT_TRUE(waitFor(answer));
    EXPECT_EQ(answer->outcome, "error ocr_failed Prepoznavanje teksta nije uspjelo: Fotografiju nije moguće pročitati.");
}

TEST_F(PageReaderServiceTest, CancelEndsTheScanWithoutPages) {
    QStringList paths;
    // Six pictures leave work to interrupt after the first has been counted.
    for (int i = 0; i < 6; ++i) {
        paths << path(QString("s%1.png").arg(i));
        page_samples::writePhoto(paths.last(), {"Stranica broj " + QString::number(i)});
    }
    const auto answer = scan(paths);
    // Waits for a count of at least 1, so at least one page is done before the cancel goes out.
    ASSERT_TRUE(pumpUntil([&] { return !progress.isEmpty() && progress.last().first >= 1; }, 120'000));
    call("cancelScan");
    ASSERT_TRUE(waitFor(answer));
    // Between two files the loop stops; inside a step the step gives up.
    EXPECT_TRUE(answer->outcome == "error ocr_cancelled Prepoznavanje teksta je prekinuto." ||
                answer->outcome == "error ocr_failed Prepoznavanje teksta nije uspjelo: Obrada je prekinuta.")
        << answer->outcome.toStdString();

    // The flag is lowered by the next scan.
    const auto next = scan({paths[0]});
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(next->outcome, "success");
}

TEST_F(PageReaderServiceTest, APictureTheDraftCannotKeepIsSentAsPng) {
    page_samples::writePhoto(path("stranica.bmp"), {"Bitmapa"}, "BMP");
    page_samples::writePhoto(path("stranica.jpg"), {"Fotografija"}, "JPG");
    const auto answer = scan({path("stranica.bmp"), path("stranica.jpg")});
    ASSERT_TRUE(waitFor(answer));
    // Fatal, because the page list is dereferenced on the next line.
    ASSERT_EQ(answer->outcome, "success");
    const EncodableList& pages = *answer->value.list();
    ASSERT_EQ(pages.size(), 2u);
    // The label is the file name without its extension.
    EXPECT_EQ(*pages[0].member("label")->string(), "stranica");
    EXPECT_TRUE(pages[0].member("image")->bytes()->startsWith("\x89PNG")) << "the BMP goes as PNG";
    QFile jpg(path("stranica.jpg"));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    // Byte equality rules out re-encoding, which would change the data even if the picture looked
    // the same.
    EXPECT_EQ(*pages[1].member("image")->bytes(), jpg.readAll()) << "a JPEG goes as the file's own bytes";
}

TEST_F(PageReaderServiceTest, ClosingDuringAScanSendsNoAnswer) {
    page_samples::writePhoto(path("a.png"), {"Prva", "Druga", "Treća"});
    const auto answer = scan({path("a.png"), path("a.png"), path("a.png")});
    // One progress call shows that the worker has started, with three files queued so that work
    // remains when the service is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return !progress.isEmpty(); }, 60'000));
    window.handler = nullptr;
    service.reset();  // joins the worker
    // Gives anything still queued on the link a chance to arrive; without it the check below could
    // pass merely because nothing had been delivered.
    pumpEvents();
    EXPECT_FALSE(answer->arrived);
}

}  // namespace
