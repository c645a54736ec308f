#include "page_reader_fixture.h"
#include "page_samples.h"

#include "support/gate.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class PageReaderShutdownTest : public PageReaderFixture {};

// An engine whose recognition ends only when it is told to stop, as a long page does; it gives up
// by itself only when a hang would (and then says so).
class EndlessRecognizer : public TextRecognizer {
public:
    struct Record {
        Gate entered;
        std::atomic_bool stoppedByCancel{false};
        std::atomic_bool ranOut{false};
    };

    explicit EndlessRecognizer(std::shared_ptr<Record> record)
        : TextRecognizer(QStringLiteral("hr-HR")), record_(std::move(record)) {}
    Outcome recognize(const QImage&, const std::function<bool()>& shouldCancel, int, Result& result) override {
        result = {};
        record_->entered.open();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (shouldCancel && shouldCancel()) {
                record_->stoppedByCancel = true;
                return Outcome::Cancelled;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        record_->ranOut = true;
        result.text = QStringLiteral("Prva");
        return Outcome::Completed;
    }

private:
    std::shared_ptr<Record> record_;
};

// Closing the window while a page is being read does not wait for that page: the recognition and
// every other wait of the scan give up as soon as the service goes.
TEST_F(PageReaderShutdownTest, ClosingDuringARecognitionDoesNotWaitForThePage) {
    auto record = std::make_shared<EndlessRecognizer::Record>();
    service.reset();
    service = std::make_unique<PageReaderService>(link.hostSide(), &window, [record] {
        return std::make_unique<EndlessRecognizer>(record);
    });
    page_samples::writePhoto(path("a.png"), {"Prva"});

    const auto answer = scan({path("a.png")});
    ASSERT_TRUE(pumpUntil([&] { return record->entered.isOpen(); }, 120'000));
    window.handler = nullptr;
    service.reset();
    pumpEvents();
    EXPECT_FALSE(answer->arrived) << "no answer at shut-down";
    EXPECT_TRUE(record->stoppedByCancel) << "closing did not stop the recognition";
    EXPECT_FALSE(record->ranOut) << "closing waited for the page to end by itself";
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
