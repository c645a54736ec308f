/*
 * Exercises CardAudio, which lets one clip at a time play through the skribbets/audio channel and
 * publishes the active id and the failed id. A play claims the active id at once, then reads the
 * clip and calls the host; replies and host events that come later count only if their id is still
 * the active one. The tests use held replies and blocked file reads to stretch these gaps and slip
 * a stop or another play in between. CardAudio's state is static, so the fixture stops playback
 * after each test.
 */
#include "data/ports/card_audio.h"
#include "support/fake_media_host.h"
#include "support/memory_deck_file.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

namespace {

class CardAudioTest : public ::testing::Test {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    const SharedBytes clip{FakeMediaHost::wav(500)};
    const QString wavType = QStringLiteral("audio/wav");
    void SetUp() override { host.reset(); }
    // Holding is switched off first so that the stop below gets its reply. Held calls are answered
    // next, then playback is stopped to leave no active id behind, and the host is cleared last
    // because the stop may still call it.
    void TearDown() override {
        host.holdAudio = false;
        host.answerAll();
        EXPECT_TRUE(pumpUntilFinished(CardAudio::stopActive()));
        host.reset();
    }
    static std::optional<QString> active() { return CardAudio::active().value(); }
    static std::optional<QString> error() { return CardAudio::error().value(); }
};

TEST_F(CardAudioTest, IdsAreUnique) {
    const QString a = CardAudio::nextId(), b = CardAudio::nextId();
    EXPECT_TRUE(a.startsWith(QStringLiteral("audio-")));
    EXPECT_NE(a, b);
}

TEST_F(CardAudioTest, SecondPlayTakesOverAndTheFirstLateFailureChangesNothing) {
    host.holdAudio = true;
    CardAudio::play(QStringLiteral("audio-a"), clip, wavType);
    // The id is active before the host has replied, so a page can show the clip as playing
    // straight away.
    EXPECT_EQ(active(), QStringLiteral("audio-a"));
    CardAudio::play(QStringLiteral("audio-b"), clip, wavType);
    EXPECT_EQ(active(), QStringLiteral("audio-b"));
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 2; }));
    // Both plays are held and answered oldest first. The refusal is read when a call is answered,
    // so it hits a, and clearing it afterwards lets b succeed.
    host.playRefusal = QStringLiteral("Zvučni zapis nije moguće reproducirati.");
    host.answer();  // a's play fails, but a is no longer active
    pumpEvents();
    EXPECT_EQ(active(), QStringLiteral("audio-b"));
    EXPECT_FALSE(error());
    host.playRefusal.reset();
    host.answer();
    pumpEvents();
    EXPECT_EQ(active(), QStringLiteral("audio-b"));
    EXPECT_EQ(host.playingId, QStringLiteral("audio-b"));
}

TEST_F(CardAudioTest, FailedPlayMarksTheErrorUntilTheNextPlay) {
    host.playRefusal = QStringLiteral("Zvučni zapis nije moguće reproducirati.");
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-x"), clip, wavType)));
    EXPECT_FALSE(active());
    EXPECT_EQ(error(), QStringLiteral("audio-x"));
    host.playRefusal.reset();
    // The error is gone as soon as the new play starts, without waiting for the host, although it
    // belonged to another id.
    CardAudio::play(QStringLiteral("audio-y"), clip, wavType);
    EXPECT_FALSE(error());
}

TEST_F(CardAudioTest, HostEventsCountOnlyForTheActiveId) {
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-1"), clip, wavType)));
    // Three events that must be ignored: one for another id, one without an id, and one whose
    // argument is the right id but not in a map.
    host.sendAudio(QStringLiteral("completed"), EncodableMap{{"id", "audio-0"}});
    host.sendAudio(QStringLiteral("completed"), EncodableMap{});
    host.sendAudio(QStringLiteral("completed"), EncodableValue(QStringLiteral("audio-1")));
    pumpEvents();
    EXPECT_EQ(active(), QStringLiteral("audio-1"));

    host.failPlayback();
    ASSERT_TRUE(pumpUntil([] { return !active(); }));
    EXPECT_EQ(error(), QStringLiteral("audio-1"));

    // The second round ends by completion: the active id is cleared just as after a failure, but
    // no error is set.
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-2"), clip, wavType)));
    host.completePlayback();
    ASSERT_TRUE(pumpUntil([] { return !active(); }));
    EXPECT_FALSE(error());
}

TEST_F(CardAudioTest, AStoredClipIsReadOffTheUiThreadAndADamagedOneFailsThePlay) {
    struct Case {
        const char* name;
        bool gone;
    };
    for (const Case c : {Case{"intact", false}, Case{"removed under the program", true}}) {
        SCOPED_TRACE(c.name);
        host.reset();
        auto file = std::make_shared<MemoryDeckFile>(FakeMediaHost::wav(700));
        file->gone = c.gone;
        const QString id = CardAudio::nextId();
        // The future ends normally in both cases. A clip that cannot be read is reported through
        // error(), not by an exception to the caller.
        ASSERT_TRUE(pumpUntilFinished(CardAudio::play(id, MemoryDeckFile::whole(file), wavType)));
        EXPECT_FALSE(file->readOnUiThread) << "the UI thread waited for the disk";
        const auto plays = host.callsOf("skribbets/audio", "play");
        if (c.gone) {
            EXPECT_TRUE(plays.isEmpty()) << "the host never gets other bytes";
            EXPECT_TRUE(file->damaged);
            EXPECT_EQ(error(), id);
            EXPECT_FALSE(active());
        } else {
            ASSERT_EQ(plays.size(), 1);
            EXPECT_EQ(*plays[0].arguments.member("bytes")->bytes(), file->bytes);
            EXPECT_EQ(host.playingId, id);
            EXPECT_FALSE(error());
        }
    }
}

TEST_F(CardAudioTest, AClipStoppedOrTakenOverWhileItsFileIsReadIsNotPlayed) {
    struct Case {
        const char* name;
        bool stop;  // else another clip is played
    };
    for (const Case c : {Case{"stopped", true}, Case{"taken over", false}}) {
        SCOPED_TRACE(c.name);
        host.reset();
        Gate reading;
        auto file = std::make_shared<MemoryDeckFile>(FakeMediaHost::wav(700));
        // With the gate closed the play stays between claiming its id and calling the host, and
        // the case then acts in that gap.
        file->hold = &reading;
        const QString id = CardAudio::nextId(), other = CardAudio::nextId();
        const QFuture<void> play = CardAudio::play(id, MemoryDeckFile::whole(file), wavType);
        EXPECT_EQ(active(), id);
        if (c.stop) {
            ASSERT_TRUE(pumpUntilFinished(CardAudio::stop(id)));
            EXPECT_FALSE(active());
        } else {
            ASSERT_TRUE(pumpUntilFinished(CardAudio::play(other, clip, wavType)));
            EXPECT_EQ(host.playingId, other);
        }
        // The read finishes only now, after the stop or the takeover is complete. The play must
        // check again that its id is active before it sends anything.
        reading.open();
        ASSERT_TRUE(pumpUntilFinished(play));
        pumpEvents();
        // A stopped clip leaves no play call at all; after a takeover the single call belongs to
        // the other clip. No error is set either way, since losing the turn is not a failure.
        EXPECT_EQ(host.callsOf("skribbets/audio", "play").size(), c.stop ? 0 : 1);
        EXPECT_EQ(host.playingId, c.stop ? std::nullopt : std::optional<QString>(other));
        EXPECT_EQ(active(), c.stop ? std::nullopt : std::optional<QString>(other));
        EXPECT_FALSE(error());
    }
}

TEST_F(CardAudioTest, StopOfAnIdleIdSendsNothing) {
    // Stopping an id that is not active ends at once without a host call. The same call for the
    // active id sends "stop" and clears it.
    ASSERT_TRUE(pumpUntilFinished(CardAudio::stop(QStringLiteral("audio-none"))));
    EXPECT_TRUE(host.calls.isEmpty());
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-3"), clip, wavType)));
    ASSERT_TRUE(pumpUntilFinished(CardAudio::stop(QStringLiteral("audio-3"))));
    EXPECT_EQ(host.calls.last().method, QStringLiteral("stop"));
    EXPECT_FALSE(active());
}

}  // namespace
