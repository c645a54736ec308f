/*
 * Tests the recording controller directly, with the fake host answering its calls and a manual
 * clock counting the seconds. start() and finish() make the controller busy until the host
 * replies, so a test pumps events until it is idle and then reads the recording state, bytes and
 * message. The fake host is one instance shared by the tests, so it is reset before and after each
 * of them.
 */
#include "ui/media/media_test_support.h"
#include "ui/media/recording_controller.h"

#include <gtest/gtest.h>

namespace {

// The recording dialog's controller without a window, over the fake host's recorder.
class RecordingControllerTest : public ::testing::Test {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    std::shared_ptr<ManualClock::Shared> clock = std::make_shared<ManualClock::Shared>();
    std::unique_ptr<RecordingController> controller;

    void SetUp() override {
        host.reset();
        controller = std::make_unique<RecordingController>(ManualClock::factory(clock));
    }
    // The order matters: with the controller gone first, replies still held go out to nobody, and
    // pumping runs what they queued before the host is reset for the next test.
    void TearDown() override {
        controller.reset();
        host.answerAll();
        pumpEvents();
        host.reset();
    }
    // False means that the wait ran out with the controller still busy, so callers assert on it.
    bool idle() {
        return pumpUntil([&] { return !controller->busy(); });
    }
};

TEST_F(RecordingControllerTest, AStartedRecordingCountsItsSecondsAndIsKeptWhenFinished) {
    host.recordingBytes = FakeMediaHost::wav(1200);
    controller->start();
    EXPECT_TRUE(controller->busy());
    ASSERT_TRUE(pumpUntil([&] { return controller->recording(); }));
    EXPECT_FALSE(controller->busy());
    // 62 seconds must read 1:02, which checks the minute and the zero in front of the 2.
    ManualClock::tick(clock, 62);
    EXPECT_EQ(controller->clockText(), QStringLiteral("● Snimanje 1:02"));
    controller->finish();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller->recording());
    EXPECT_EQ(controller->bytes().bytes(), host.recordingBytes);
    EXPECT_EQ(controller->mime(), QStringLiteral("audio/wav"));
    EXPECT_FALSE(controller->message().has_value());
    EXPECT_FALSE(clock->tick) << "the clock stops with the recording";
}

TEST_F(RecordingControllerTest, AStartThatFailsSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(FakeMediaHost&)> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"refused in words", [](FakeMediaHost& h) { h.startRefusal = QStringLiteral("Mikrofon je zauzet."); },
         QStringLiteral("Mikrofon je zauzet.")},
        {"refused without words", [](FakeMediaHost& h) { h.startRefusal = QString(); },
         QStringLiteral("Snimanje nije uspjelo.")},
        {"no recorder", [](FakeMediaHost& h) { h.recorderAbsent = true; },
         QStringLiteral("Snimanje nije dostupno. Provjeri mikrofon i dopuštenja.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        c.arrange(host);
        controller->start();
        ASSERT_TRUE(idle());
        EXPECT_FALSE(controller->recording());
        EXPECT_EQ(controller->message(), std::optional<QString>(c.expected));
        // The clock is shared by all three cases and its count is not reset between them, so a
        // start in one of them would also fail the later ones.
        EXPECT_EQ(clock->started, 0);
    }
}

TEST_F(RecordingControllerTest, AStartAnsweredAfterTheControllerIsGoneDoesNothing) {
    host.holdRecorder = true;
    controller->start();
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // Under the sanitizer a step that ran on would touch the controller after its end.
    controller.reset();
    host.holdRecorder = false;
    host.answerAll();
    pumpEvents();
    EXPECT_EQ(clock->started, 0);
}

}  // namespace
