/*
 * Presses AudioControl buttons against a fake media host and checks captions, error lines and
 * durations. add() places controls in the fixture's window; a test then holds, releases or refuses
 * the host's answers, or sends its events, and pumps the event loop so that they arrive. The
 * controls share one active clip, CardAudio::active(), so starting one returns another to its idle
 * caption. Events and late answers are told apart by clip, so one for an earlier clip must leave
 * the current one alone.
 */
#include "ui/media/media_test_support.h"

#include "data/ports/audio_processor.h"
#include "ui/media/audio_control.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class AudioControlTest : public MediaUiTest {
protected:
    AudioControl* add(const SharedBytes& clip, const QString& label) {
        // The first control gives the window its layout and later ones join it. The window is each
        // control's parent and so owns it.
        if (!win->layout()) new QVBoxLayout(win.get());
        auto* control = new AudioControl(clip, QStringLiteral("audio/wav"), label, win.get());
        win->layout()->addWidget(control);
        control->show();
        return control;
    }
    // The caption shows the state: "Zaustavi zvuk" while the clip is active, "Reproduciraj zvuk"
    // when it is not.
    static QString caption(AudioControl* c) { return c->button()->text(); }
};

TEST_F(AudioControlTest, PlayingBTakesOverFromA) {
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("Pitanje"));
    AudioControl* b = add(SharedBytes(FakeMediaHost::wav(3000)), QStringLiteral("Odgovor"));
    EXPECT_EQ(caption(a), QStringLiteral("Reproduciraj zvuk — Pitanje"));
    host.holdAudio = true;
    QTest::mouseClick(a->button(), Qt::LeftButton);
    // Active as soon as it is pressed, before the host has answered.
    EXPECT_EQ(caption(a), QStringLiteral("Zaustavi zvuk — Pitanje"));
    QTest::mouseClick(b->button(), Qt::LeftButton);
    EXPECT_EQ(caption(a), QStringLiteral("Reproduciraj zvuk — Pitanje"));
    EXPECT_EQ(caption(b), QStringLiteral("Zaustavi zvuk — Odgovor"));
    // Both play requests reach the host, although A had lost its turn before either was answered.
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 2; }));
    // Switched off first, so that later calls, such as the stop at the end, are answered without
    // being held.
    host.holdAudio = false;
    host.answerAll();
    pumpEvents();
    // A's answer arrives late and must not take the active state back from B.
    EXPECT_EQ(caption(b), QStringLiteral("Zaustavi zvuk — Odgovor"));
    EXPECT_EQ(host.playingId, b->id());
    const auto plays = host.callsOf("skribbets/audio", "play");
    ASSERT_EQ(plays.size(), 2);
    EXPECT_EQ(*plays[0].arguments.member("id")->string(), a->id());
    EXPECT_EQ(*plays[1].arguments.member("bytes")->bytes(), b->bytes().bytes());
    // Pressing the active one stops it.
    QTest::mouseClick(b->button(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return caption(b) == QStringLiteral("Reproduciraj zvuk — Odgovor"); }));
    // One stop in the whole run, the one from the last press: B took over from A without sending
    // any.
    EXPECT_EQ(callCount("skribbets/audio", "stop"), 1);
}

TEST_F(AudioControlTest, StaleCompletedChangesNothing) {
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("A"));
    AudioControl* b = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("B"));
    QTest::mouseClick(a->button(), Qt::LeftButton);
    pumpEvents();
    QTest::mouseClick(b->button(), Qt::LeftButton);
    pumpEvents();
    // The event names A while B plays, so B must ignore it. completePlayback() then ends the clip
    // that is really playing.
    host.sendAudio(QStringLiteral("completed"), EncodableMap{{"id", EncodableValue(a->id())}});
    pumpEvents();
    EXPECT_EQ(caption(b), QStringLiteral("Zaustavi zvuk — B"));
    host.completePlayback();
    ASSERT_TRUE(pumpUntil([&] { return caption(b) == QStringLiteral("Reproduciraj zvuk — B"); }));
}

TEST_F(AudioControlTest, ErrorShowsOnItsControlOnlyUntilTheNextPlay) {
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("A"));
    AudioControl* b = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("B"));
    QTest::mouseClick(a->button(), Qt::LeftButton);
    pumpEvents();
    host.failPlayback();
    ASSERT_TRUE(pumpUntil([&] { return a->errorLabel()->isVisible(); }));
    EXPECT_EQ(a->errorLabel()->text(), QStringLiteral("Zvuk se ne može reproducirati. Provjeri zvučnu datoteku."));
    EXPECT_EQ(a->errorLabel()->accessibleName(), QStringLiteral("Pogreška reprodukcije zvuka"));
    EXPECT_FALSE(b->errorLabel()->isVisible());
    EXPECT_EQ(caption(a), QStringLiteral("Reproduciraj zvuk — A"));
    // With the answer held, the next check sees that the press itself clears the error, not the
    // host's reply.
    host.holdAudio = true;
    QTest::mouseClick(a->button(), Qt::LeftButton);
    EXPECT_FALSE(a->errorLabel()->isVisible());
    // A refused play ends the same way.
    host.playRefusal = QStringLiteral("Zvučni zapis nije moguće reproducirati.");
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    host.answerAll();
    ASSERT_TRUE(pumpUntil([&] { return a->errorLabel()->isVisible(); }));
    // The refusal leaves the button usable, so the user can try again.
    EXPECT_TRUE(a->button()->isEnabled());
}

TEST_F(AudioControlTest, DurationIsShownOnceKnownAndNotAppliedToAReplacedClip) {
    // 61999 ms are 61 whole seconds and shown as 1:01; the fraction is dropped, as rounding would
    // give 1:02.
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(61'999)), QStringLiteral("A"));
    EXPECT_FALSE(a->durationLabel()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return a->durationLabel()->isVisible(); }));
    EXPECT_EQ(a->durationLabel()->text(), QStringLiteral("Trajanje: 1:01"));

    host.holdProcessing = true;
    AudioControl* b = add(SharedBytes(FakeMediaHost::wav(5000)), QStringLiteral("B"));
    pumpEvents();
    // The inspection of the 5000 ms clip is still held when the clip is replaced. Its answer comes
    // in afterwards and must not put 0:05 on the new clip.
    b->setClip(SharedBytes(FakeMediaHost::wav(7000)), QStringLiteral("audio/wav"));
    host.holdProcessing = false;
    host.answerAll();
    ASSERT_TRUE(pumpUntil([&] { return b->durationLabel()->isVisible(); }));
    EXPECT_EQ(b->durationLabel()->text(), QStringLiteral("Trajanje: 0:07"));

    host.inspectFailure = QStringLiteral("Zvučni zapis nije moguće pripremiti.");
    AudioControl* c = add(SharedBytes(FakeMediaHost::wav(9000)), QStringLiteral("C"));
    // Four inspections: one for A, two for B because of its replaced clip, and one for C.
    ASSERT_TRUE(pumpUntil([&] { return !AudioProcessor::callInFlight() && callCount("skribbets/audio_processing", "inspect") == 4; }));
    pumpEvents();
    EXPECT_FALSE(c->durationLabel()->isVisible());
    // A clip whose length could not be read shows no duration but still plays.
    QTest::mouseClick(c->button(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return host.playingId == c->id(); }));
}

TEST_F(AudioControlTest, RemovedControlStopsItsClip) {
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("A"));
    QTest::mouseClick(a->button(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return host.playingId.has_value(); }));
    // Deleting the control while its clip plays has to stop the host and clear the shared active
    // clip, or the sound would go on with no button to end it.
    delete a;
    ASSERT_TRUE(pumpUntil([&] { return !host.playingId && !CardAudio::active().value(); }));
    EXPECT_EQ(callCount("skribbets/audio", "stop"), 1);
}

TEST_F(AudioControlTest, LeavingTheActiveStateStopsTheClip) {
    AudioControl* a = add(SharedBytes(FakeMediaHost::wav(2000)), QStringLiteral("A"));
    QTest::mouseClick(a->button(), Qt::LeftButton);
    // The clip must be playing at the host before the state changes, or there would be nothing to
    // stop and the test would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return host.playingId.has_value(); }));
    // As the platform reports it when the window loses the focus.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // The caption follows once the stop has gone through the event loop.
    ASSERT_TRUE(pumpUntil([&] { return !host.playingId && !CardAudio::active().value(); }));
    ASSERT_TRUE(pumpUntil([&] { return caption(a) == QStringLiteral("Reproduciraj zvuk — A"); })) << caption(a).toStdString();
}

}  // namespace
