#include "page_reader_fixture.h"
#include "page_samples.h"

#include <QElapsedTimer>

namespace {

class PageReaderShutdownTest : public PageReaderFixture {};

QStringList manyLines() {
    QStringList lines;
    for (int i = 0; i < 28; ++i) lines << QStringLiteral("Mitohondrij je organel u kojem stanica dobiva energiju %1.").arg(i);
    return lines;
}

// Closing the window while a page is being read does not wait for that page: the recognition and
// every other wait of the scan give up as soon as the service goes.
TEST_F(PageReaderShutdownTest, ClosingDuringARecognitionDoesNotWaitForThePage) {
    page_samples::photo(manyLines(), QSize(1414, 2000)).save(path("a4.png"));

    // How long reading the page takes when it runs to its end, on this machine now: from the
    // sentence that starts the recognition to the answer.
    const auto reading = [&] { return !progress.isEmpty() && progress.last().second == u"Čitam tekst fotografije…"_qs; };
    QElapsedTimer whole;
    whole.start();
    const auto full = scan({path("a4.png")});
    ASSERT_TRUE(pumpUntil(reading, 120'000));
    const qint64 readingStarted = whole.elapsed();
    ASSERT_TRUE(waitFor(full));
    ASSERT_EQ(full->outcome, "success");
    const qint64 pageMs = whole.elapsed() - readingStarted;

    progress.clear();
    const auto answer = scan({path("a4.png")});
    ASSERT_TRUE(pumpUntil(reading, 120'000));
    QElapsedTimer closing;
    closing.start();
    window.handler = nullptr;
    service.reset();
    const qint64 closeMs = closing.elapsed();
    pumpEvents();
    EXPECT_FALSE(answer->arrived) << "no answer at shut-down";
    EXPECT_LT(closeMs, pageMs / 3) << "closing took " << closeMs << " ms; the page takes " << pageMs << " ms";
}

// Without recognition data no engine can be made: the sentence says so without naming a platform.
TEST_F(PageReaderShutdownTest, NoRecognitionEngineGivesOcrUnavailable) {
    page_samples::writePhoto(path("a.png"), {"Prva"});
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", dir.path().toUtf8());  // a folder without language data
    const auto answer = scan({path("a.png")});
    const bool arrived = waitFor(answer);
    if (saved.isNull()) qunsetenv("TESSDATA_PREFIX");
    else qputenv("TESSDATA_PREFIX", saved);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(answer->outcome,
              "error ocr_unavailable Prepoznavanje teksta nije dostupno. Instaliraj hrvatski ili engleski jezični paket.");
    EXPECT_TRUE(progress.isEmpty()) << "no progress without an engine";
}

}  // namespace
