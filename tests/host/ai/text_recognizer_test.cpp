/*
 * Tests the real recogniser directly, without the service around it. One test checks the language
 * it chooses and that it starts no helper threads; the other checks that a cancelled or timed-out
 * call ends with its own outcome and leaves the engine able to read the same page.
 */
#include "page_samples.h"
#include "platform/text_recognizer.h"

#include <QDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Linux lists one folder per thread of the process here, so the number of entries is the number of
// threads.
qsizetype threadCount() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

TEST(TextRecognizer, CroatianComesFirstAndWorksOnOneThread) {
    const QImage page = page_samples::photo({u"Đurđica žuri kroz šumu"_qs});
    QString text;
    QString tag;
    qsizetype before = 0;
    qsizetype after = 0;
    // An ASSERT inside the lambda leaves only the lambda. The tag then stays empty or the counts
    // differ, so the checks after the join fail as well.
    std::thread worker([&] {
        before = threadCount();
        const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create();
        ASSERT_NE(engine, nullptr);
        tag = engine->languageTag();
        TextRecognizer::Result result;
        ASSERT_EQ(engine->recognize(page, {}, 45'000, result), TextRecognizer::Outcome::Completed);
        text = result.text;
        EXPECT_FALSE(result.lineWords.isEmpty());
        // The OpenMP runtime keeps a team's helper threads until the thread that led it ends.
        after = threadCount();
    });
    worker.join();
    EXPECT_EQ(tag, "hr-HR");
    EXPECT_TRUE(text.contains(u"Đurđica"_qs)) << text.toStdString() << ": \"đ\" read as \"d\" means English came first";
    EXPECT_EQ(after, before) << "no helper threads were started";
}

TEST(TextRecognizer, ACancelOrADeadlineEndsTheRecognition) {
    QStringList lines;
    // Twenty lines end at baseline 120 + 19 × 80 = 1640, inside the 2000 rows, and give the engine
    // enough work to overrun the tiny limit below.
    for (int i = 0; i < 20; ++i) lines << u"Mitohondrij je organel u kojem stanica dobiva energiju."_qs;
    const QImage page = page_samples::photo(lines, QSize(1400, 2000));
    const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create();
    ASSERT_NE(engine, nullptr);
    TextRecognizer::Result result;
    EXPECT_EQ(engine->recognize(page, [] { return true; }, 45'000, result), TextRecognizer::Outcome::Cancelled);
    EXPECT_EQ(engine->recognize(page, {}, 1, result), TextRecognizer::Outcome::TimedOut);
    EXPECT_EQ(engine->recognize(page, {}, 45'000, result), TextRecognizer::Outcome::Completed) << "usable afterwards";
    EXPECT_GE(page_samples::characterAccuracy(lines.join(' '), result.text), 0.95);
}

}  // namespace
