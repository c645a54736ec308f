/*
 * Checks what happens when recognition itself goes wrong, first on the real engine and then
 * through the whole scan. For the scan, fake recognisers that refuse or throw are handed to a
 * fresh service by a factory, and a counter shared with the test tells how often they were asked.
 * The scan must then answer with one Croatian error sentence and stop at the first failure.
 */
#include "page_reader_fixture.h"
#include "page_samples.h"
#include "platform/text_recognizer.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <memory>

namespace {

// The engine refuses a picture wider than it can hold: that is a failure, not a page without text.
TEST(TextRecognizerRefusal, APictureTheEngineRefusesIsAFailureNotAnEmptyPage) {
    const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create();
    ASSERT_NE(engine, nullptr);
    QImage tooWide(32768, 16, QImage::Format_RGB32);
    tooWide.fill(Qt::white);
    // The same result object serves both calls, so the second call also shows that a refused
    // picture leaves nothing in the way of a later one.
    TextRecognizer::Result result;
    EXPECT_EQ(engine->recognize(tooWide, {}, 45'000, result), TextRecognizer::Outcome::Failed);
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_EQ(engine->recognize(page_samples::photo({"Prva"}), {}, 45'000, result),
              TextRecognizer::Outcome::Completed)
        << "usable afterwards";
}

// An engine whose every recognition fails, counting its calls.
class RefusingRecognizer : public TextRecognizer {
public:
    // The service owns the recogniser, so the test cannot reach it; the shared counter is the link
    // that outlives it.
    explicit RefusingRecognizer(std::shared_ptr<std::atomic_int> calls)
        : TextRecognizer(QStringLiteral("hr-HR")), calls_(std::move(calls)) {}
    Outcome recognize(const QImage&, const std::function<bool()>&, int, Result& result) override {
        ++*calls_;
        result = {};
        return Outcome::Failed;
    }

private:
    std::shared_ptr<std::atomic_int> calls_;
};

// An engine that fails as a library does, with the system's own text ("Resource temporarily unavailable").
class ThrowingRecognizer : public TextRecognizer {
public:
    explicit ThrowingRecognizer(std::shared_ptr<std::atomic_int> calls)
        : TextRecognizer(QStringLiteral("hr-HR")), calls_(std::move(calls)) {}
    Outcome recognize(const QImage&, const std::function<bool()>&, int, Result&) override {
        ++*calls_;
        throw std::system_error(EAGAIN, std::generic_category());
    }

private:
    std::shared_ptr<std::atomic_int> calls_;
};

// The type parameter picks the failing recogniser, and each alias below is a fixture class of its
// own, as GoogleTest wants one class per test suite.
template <typename Recognizer>
class RecognitionFailureFixture : public PageReaderFixture {
protected:
    // Initialised with the fixture object, so it exists before SetUp copies it into the factory.
    std::shared_ptr<std::atomic_int> calls = std::make_shared<std::atomic_int>(0);

    void SetUp() override {
        // The fixture's service goes first: its channel handler must not outlive the new one's.
        service.reset();
        // The factory copies the shared pointer, so the counter stays valid however long the
        // service or a recogniser lives. All recognisers made here add to the same count.
        service = std::make_unique<PageReaderService>(link.hostSide(), &window, [calls = calls] {
            return std::make_unique<Recognizer>(calls);
        });
        PageReaderFixture::SetUp();
    }
};
using RecognitionFailureTest = RecognitionFailureFixture<RefusingRecognizer>;
using RecognitionErrorTest = RecognitionFailureFixture<ThrowingRecognizer>;

TEST_F(RecognitionFailureTest, AFailedRecognitionFailsTheScanWithNoPages) {
    page_samples::writePhoto(path("prva.png"), {"Prva stranica"});
    page_samples::writePdf(path("knjiga.pdf"), {{"Prva stranica"}, {"Druga stranica"}});
    struct Case {
        const char* name;
        QStringList paths;
    };
    // Each case holds two pages' worth of work, the same photo twice or a PDF of two pages, so a
    // scan that carried on after a failure would count 2 calls instead of 1.
    const Case cases[] = {
        {"a photo", {path("prva.png"), path("prva.png")}},
        {"a PDF page", {path("knjiga.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by both cases, so it starts again from zero for each.
        calls->store(0);
        const auto answer = scan(c.paths);
        ASSERT_TRUE(waitFor(answer));
        EXPECT_EQ(answer->outcome,
                  "error ocr_failed Prepoznavanje teksta nije uspjelo: Stranicu nije moguće prepoznati.");
        EXPECT_EQ(calls->load(), 1) << "the first failure ends the scan";
    }
}

// The whole outcome is compared, so any part of the exception's own text in the answer would fail
// the test. The count of 1 also shows that the step is not tried again.
TEST_F(RecognitionErrorTest, ALibrarysOwnErrorIsSaidAsACroatianSentenceNamingTheStep) {
    page_samples::writePhoto(path("prva.png"), {"Prva stranica"});
    const auto answer = scan({path("prva.png")});
    ASSERT_TRUE(waitFor(answer));
    EXPECT_EQ(answer->outcome, "error ocr_failed Prepoznavanje teksta nije uspjelo zbog pogreške sustava.");
    EXPECT_EQ(calls->load(), 1);
}

}  // namespace
