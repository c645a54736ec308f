/*
 * Shared ground for tests of media screens: a fixture that pairs a shown window with the fake
 * host, and a recording clock driven by hand. The fixture clears the host before and after a test,
 * and its teardown order lets pending work finish first.
 */
#pragma once

#include "support/ui_test_support.h"

#include "data/ports/card_audio.h"
#include "support/fake_media_host.h"
#include "support/pump_events.h"
#include "ui/media/recording_clock.h"
#include "ui/shell/modal_overlay.h"

#include <memory>

// Screen tests of the media pieces: a shown window and the fake host, reset around each test.
class MediaUiTest : public UiTest {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    std::unique_ptr<QWidget> win;

    void SetUp() override {
        UiTest::SetUp();
        host.reset();
        win = window(800, 700);
    }
    void TearDown() override {
        while (ModalOverlay* top = ModalOverlay::topmost()) top->done(false);
        // The widgets go before held calls are answered, so late replies meet no screen; the host
        // is reset last because stopping playback still has to finish.
        win.reset();
        pumpEvents();
        host.answerAll();
        EXPECT_TRUE(pumpUntilFinished(CardAudio::stopActive()));
        pumpEvents();
        host.reset();
        UiTest::TearDown();
    }
    int callCount(const char* channel, const char* method) const {
        return int(host.callsOf(QString::fromLatin1(channel), QString::fromLatin1(method)).size());
    }
};

// A recording clock that ticks only when the test says so.
class ManualClock : public RecordingClock {
public:
    struct Shared {
        std::function<void()> tick;
        int started = 0;
    };
    explicit ManualClock(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~ManualClock() override { stop(); }
    void start(std::function<void()> tick) override {
        shared_->tick = std::move(tick);
        ++shared_->started;
    }
    // Clears the callback for whichever clock shares this state, so give each running clock its
    // own Shared.
    void stop() override { shared_->tick = nullptr; }

    static Factory factory(const std::shared_ptr<Shared>& shared) {
        return [shared] { return std::make_unique<ManualClock>(shared); };
    }
    static void tick(const std::shared_ptr<Shared>& shared, int times = 1) {
        for (int i = 0; i < times && shared->tick; ++i) shared->tick();
    }

private:
    std::shared_ptr<Shared> shared_;
};
