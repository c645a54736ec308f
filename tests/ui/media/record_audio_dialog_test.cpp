/*
 * Drives the recording dialog through a fake media host and a clock moved by hand, and compares
 * its buttons, message and final result. A test opens the dialog as an overlay, presses its
 * buttons or keys, and pumps events until the dialog's controller reaches the expected state. With
 * holdRecorder or holdAudio set, calls to the host wait in host.held until the test answers them,
 * which makes the busy moments in between visible. The future from recordAudio carries the
 * outcome: a side after the trim dialog saves, or an empty optional after a cancel.
 */
#include "ui/media/media_test_support.h"

#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/record_audio_dialog.h"
#include "ui/media/recording_controller.h"
#include "ui/shell/focus_visibility.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class RecordAudioDialogTest : public MediaUiTest {
protected:
    // Shared with the clock that the dialog builds through the factory, so a tick made here moves
    // the dialog's display. An unset tick member is how the tests see that no clock runs.
    std::shared_ptr<ManualClock::Shared> clock = std::make_shared<ManualClock::Shared>();
    QFuture<std::optional<CardSide>> result;
    RecordAudioDialog* dialog = nullptr;

    // Expects the overlay to be up as soon as recordAudio returns, without pumping events. The
    // helpers that use ASSERT macros return void because those macros need it.
    void open() {
        result = recordAudio(win.get(), ManualClock::factory(clock));
        dialog = qobject_cast<RecordAudioDialog*>(ModalOverlay::topmost());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Snimi zvučni zapis"));
    }
    // main button text and enabled, "Odustani" enabled, "Upotrijebi snimku" enabled
    std::tuple<QString, bool, bool, bool> buttons() const {
        return {dialog->mainButton()->text(), dialog->mainButton()->isEnabled(), dialog->cancelButton()->isEnabled(),
                dialog->useButton()->isEnabled()};
    }
    // Text left in a hidden label reads as empty here, so comparing with QString() means that the
    // user sees no message.
    QString message() const {
        return dialog->messageLabel()->isVisible() ? dialog->messageLabel()->text() : QString();
    }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void startRecording() {
        click(dialog->mainButton());
        ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->recording(); }));
    }
    // Leaves the dialog with a finished take. The second press has to make the controller busy at
    // once, or this wait would end before the host has handed over the bytes.
    void recordAndStop() {
        startRecording();
        click(dialog->mainButton());
        ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy(); }));
    }
};

using Buttons = std::tuple<QString, bool, bool, bool>;

TEST_F(RecordAudioDialogTest, FromStartThroughTheTrimDialogToTheSide) {
    open();
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Počni snimati"), true, true, false));
    EXPECT_FALSE(dialog->clockLabel()->isVisible());

    // Holding the replies freezes the dialog between the press and the host's answer, so the state
    // with all three buttons disabled can be checked.
    host.holdRecorder = true;
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Počni snimati"), false, false, false));
    // Busy: Escape does not close it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    // Lets the held start through. holdRecorder stays true, so the later finish call is held in
    // the same way.
    host.answer();
    ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->recording(); }));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Zaustavi snimanje"), true, true, false));
    EXPECT_EQ(dialog->clockLabel()->text(), QStringLiteral("● Snimanje 0:00"));
    ManualClock::tick(clock, 5);
    EXPECT_EQ(dialog->clockLabel()->text(), QStringLiteral("● Snimanje 0:05"));
    // 5 + 55 seconds make 60, which checks that the display rolls over to 1:00 rather than showing
    // 0:60.
    ManualClock::tick(clock, 55);
    EXPECT_EQ(dialog->clockLabel()->text(), QStringLiteral("● Snimanje 1:00"));

    // Must be set before finish is answered, because the fake hands these bytes back as the
    // recording. The argument is in milliseconds: 4000 gives the 0:04 that the trim dialog shows
    // below.
    host.recordingBytes = FakeMediaHost::wav(4000);
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Zaustavi snimanje"), false, false, false));
    host.answer();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy(); }));
    host.holdRecorder = false;
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Snimi ponovno"), true, true, true));
    EXPECT_FALSE(clock->tick);  // the clock stopped
    ASSERT_NE(dialog->audioControl(), nullptr);
    EXPECT_EQ(dialog->audioControl()->button()->text(), QStringLiteral("Reproduciraj zvuk — Nova snimka"));
    EXPECT_EQ(message(), QString());

    click(dialog->useButton());
    AudioEditDialog* trim = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (trim = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
    // The trim dialog can be on top before its save button is enabled, and a click on a disabled
    // button would be lost.
    ASSERT_TRUE(pumpUntil([&] { return trim->saveButton()->isEnabled(); }));
    EXPECT_EQ(trim->durationLabel()->text(), QStringLiteral("Trajanje: 0:04"));
    click(trim->saveButton());  // speech, whole clip: a WAV is always re-encoded
    ASSERT_TRUE(pumpUntilFinished(result));
    const std::optional<CardSide> side = result.result();
    ASSERT_TRUE(side);
    EXPECT_EQ(side->audioType, QStringLiteral("audio/mp4"));
    // The side holds the output of the processing call, not the WAV that was recorded.
    EXPECT_EQ(side->audio.bytes(), FakeMediaHost::m4a());
    EXPECT_FALSE(side->image);
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
    ASSERT_EQ(host.callsOf("skribbets/audio_processing", "process").size(), 1);
    EXPECT_EQ(*host.callsOf("skribbets/audio_processing", "process")[0].arguments.member("profile")->string(),
              QStringLiteral("speech"));
    // A cancel reaches the recorder even after a successful take. It may arrive after the result
    // is finished, hence the wait.
    ASSERT_TRUE(pumpUntil([&] { return callCount("skribbets/recorder", "cancel") == 1; }));
}

TEST_F(RecordAudioDialogTest, CancellingTheTrimDialogKeepsTheRecording) {
    open();
    recordAndStop();
    // Kept to compare buffers by identity below: sameBuffer fails for a copy with equal contents,
    // so the take must not be copied or fetched again.
    const SharedBytes recorded = dialog->controller()->bytes();
    click(dialog->useButton());
    AudioEditDialog* trim = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (trim = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
    click(trim->cancelButton());
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() == dialog; }));
    // Gives work still queued from the closing trim dialog its chance to run before the test
    // checks that the result is still open.
    pumpEvents();
    EXPECT_FALSE(result.isFinished());
    EXPECT_TRUE(dialog->controller()->bytes().sameBuffer(recorded));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Snimi ponovno"), true, true, true));
}

// A button pressed by keys is disabled while the host works or the trim dialog is open; then the
// focus is on it again, with its mark, so the next key press goes where the last one went.
TEST_F(RecordAudioDialogTest, TheFocusComesBackToTheButtonPressedOnceItIsEnabledAgain) {
    open();
    dialog->mainButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->mainButton(), Qt::Key_Space);
    // Waits for both conditions, since focus can return to the button only once it is enabled
    // again.
    ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->recording() && dialog->mainButton()->isEnabled(); }));
    pumpEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog->mainButton()) << "after the recording started";
    EXPECT_TRUE(FocusVisibility::shows(dialog->mainButton()));
    // Sent to whichever widget has the focus, not to the main button by name, so the recording
    // stops only if the focus really came back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy() && dialog->useButton()->isEnabled(); }));
    EXPECT_FALSE(dialog->controller()->recording()) << "the second Space stopped it";

    dialog->useButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->useButton(), Qt::Key_Space);
    AudioEditDialog* trim = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (trim = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() == dialog; }));
    pumpEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog->useButton()) << "after the trim dialog was cancelled";
    EXPECT_TRUE(FocusVisibility::shows(dialog->useButton()));
}

TEST_F(RecordAudioDialogTest, RecordingAgainKeepsTheOldOneUntilTheHostStarts) {
    open();
    recordAndStop();
    const SharedBytes first = dialog->controller()->bytes();
    host.holdRecorder = true;
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // While the new start is pending the controller still holds the first take, though its player
    // is out of sight. A refused start can then bring the player back with the same bytes.
    EXPECT_TRUE(dialog->controller()->bytes().sameBuffer(first));
    EXPECT_TRUE(dialog->audioControl() == nullptr || !dialog->audioControl()->isVisible());
    // Set while the start call is already held, so the fake reads the refusal when it answers, not
    // when the call arrives.
    host.startRefusal = QStringLiteral("Pogreška obrade zvuka u sustavu Windows (kôd 5).");
    host.answer();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy(); }));
    EXPECT_EQ(message(), QStringLiteral("Pogreška obrade zvuka u sustavu Windows (kôd 5)."));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Snimi ponovno"), true, true, true));
    ASSERT_NE(dialog->audioControl(), nullptr);
    EXPECT_TRUE(dialog->audioControl()->bytes().sameBuffer(first));
}

TEST_F(RecordAudioDialogTest, LimitReachedWhileFinishIsOnItsWayKeepsTheRecording) {
    open();
    startRecording();
    // Switched on after the recording has started, so the held call is finish and not start.
    host.holdRecorder = true;
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // The host's 5-minute limit ends the recording first; "finish" then finds nothing to stop.
    host.recordingBytes = FakeMediaHost::wav(300'000);
    host.reachLimit();
    // These bytes can only come from the limit, because finish is still unanswered. The late
    // answer must then neither replace them nor raise a message.
    ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->bytes().size() > 0; }));
    host.answer();
    pumpEvents();
    ASSERT_TRUE(pumpUntil([&] { return host.held.isEmpty(); }));
    pumpEvents();
    EXPECT_EQ(message(), QString());
    // A 44-byte WAV header plus 32 bytes for each millisecond: 300,000 × 32 + 44 = 9,600,044
    // bytes.
    EXPECT_EQ(dialog->controller()->bytes().size(), 44 + 300'000 * 32);
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Snimi ponovno"), true, true, true));
}

TEST_F(RecordAudioDialogTest, LimitWithoutStoppingMakesTheRecordingUsable) {
    open();
    startRecording();
    // No button is pressed here: the host ends the recording by itself, and the dialog must still
    // collect the take and stop its clock.
    host.reachLimit();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->recording(); }));
    EXPECT_EQ(buttons(), Buttons(QStringLiteral("Snimi ponovno"), true, true, true));
    EXPECT_FALSE(clock->tick);
}

TEST_F(RecordAudioDialogTest, FailuresShowTheirSentences) {
    struct Case {
        const char* name;
        std::function<void(FakeMediaHost&)> arrange;
        bool stop;  // press "Zaustavi snimanje" (else the host interrupts)
        QString expected;
    };
    // The first and third cases differ in length: 20 bytes get the sentence for a recording that
    // is too short, while 4000 bytes get past that and are turned down for their content.
    const Case cases[] = {
        {"nothing recorded", [](FakeMediaHost& h) { h.recordingBytes = QByteArray(20, 'x'); }, true,
         QStringLiteral("Snimka je prekratka ili nije uspjela. Pokušaj ponovno.")},
        {"malformed reply", [](FakeMediaHost& h) { h.finishReply = EncodableValue(); }, true,
         QStringLiteral("Snimka je prekratka ili nije uspjela. Pokušaj ponovno.")},
        {"wav without a RIFF header", [](FakeMediaHost& h) { h.recordingBytes = QByteArray(4000, 'x'); }, true,
         QStringLiteral("Snimka nije valjana. Pokušaj ponovno.")},
        {"declared type differs", [](FakeMediaHost& h) { h.recordingMime = QStringLiteral("audio/mpeg"); }, true,
         QStringLiteral("Snimka nije valjana. Pokušaj ponovno.")},
        {"interrupted", [](FakeMediaHost&) {}, false, QStringLiteral("Snimanje je prekinuto. Pokušaj ponovno.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        open();
        startRecording();
        // Runs after the recording has started, so the start itself succeeds and the fault shows
        // up when the recording ends.
        c.arrange(host);
        if (c.stop) click(dialog->mainButton());
        else host.interrupt();
        ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->recording() && !dialog->controller()->busy(); }));
        EXPECT_EQ(message(), c.expected);
        // The main button is back at its first label and the use button is off, which shows that
        // no take was kept from the failed recording.
        EXPECT_EQ(buttons(), Buttons(QStringLiteral("Počni snimati"), true, true, false));
        // Closing the dialog finishes this case's future with an empty optional and leaves the
        // next case to open a dialog of its own.
        click(dialog->cancelButton());
        ASSERT_TRUE(pumpUntilFinished(result));
        EXPECT_FALSE(result.result());
    }
}

TEST_F(RecordAudioDialogTest, StartWithoutAHostRecorderIsUnavailable) {
    // startRefusal is an optional string with three meanings: unset is no refusal, an empty string
    // is a refusal without words, and text is shown as it stands.
    host.startRefusal.reset();
    open();
    host.recorderAbsent = true;
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy(); }));
    EXPECT_EQ(message(), QStringLiteral("Snimanje nije dostupno. Provjeri mikrofon i dopuštenja."));
    host.recorderAbsent = false;
    host.startRefusal = QString();
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return !dialog->controller()->busy(); }));
    EXPECT_EQ(message(), QStringLiteral("Snimanje nije uspjelo."));
}

TEST_F(RecordAudioDialogTest, ClosingWhileRecordingCancelsAndGivesNothing) {
    open();
    startRecording();
    click(dialog->cancelButton());
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_FALSE(result.result());
    // The future finishes without waiting for the host, so the cancel call may still be on its way
    // at this point.
    ASSERT_TRUE(pumpUntil([&] { return !host.recording; }));
    EXPECT_EQ(callCount("skribbets/recorder", "cancel"), 1);
    EXPECT_FALSE(clock->tick);
    // A late call of the host finds nobody listening.
    host.recording = true;
    host.reachLimit();
    pumpEvents();
}

TEST_F(RecordAudioDialogTest, ClosedWhileTheClipStopsOpensNoRecorder) {
    // A clip has to be playing before the dialog opens, because starting a recording first stops
    // it, and that stop is the call held below.
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-elsewhere"),
                                                  SharedBytes(FakeMediaHost::wav(100)), QStringLiteral("audio/wav"))));
    ASSERT_TRUE(host.playingId);
    open();
    host.holdAudio = true;
    click(dialog->mainButton());
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; })) << "the stop of the playing clip waits";
    EXPECT_TRUE(dialog->controller()->busy());
    // Closes the controller while its start is still waiting for the clip to stop. Once that wait
    // is over, start must notice the closing and not go on to open the recorder.
    dialog->controller()->close();
    // Holding ends before the answers go out, so a follow-up call would go through and show up in
    // the call count instead of waiting unseen.
    host.holdAudio = false;
    host.answerAll();
    pumpEvents();
    EXPECT_EQ(callCount("skribbets/recorder", "start"), 0) << "a recorder that nothing would cancel";
    EXPECT_FALSE(host.recording);
}

}  // namespace

// After each recording the whole dialog shows at once: the new recording's player and every button,
// with no scroll bar inside it.
TEST_F(RecordAudioDialogTest, ARecordingGrowsTheDialogInsteadOfScrollingItsBody) {
    open();
    auto* body = dialog->findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    // Maps the widget into the viewport's coordinates and asks for its whole rectangle, so a
    // widget cut off by a single row fails.
    const auto wholeInView = [&](QWidget* w) {
        const QRect r(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
        return w->isVisible() && body->viewport()->rect().contains(r);
    };
    // The second take starts from a dialog that has already grown and held a player, so the layout
    // has to be right again after that player is replaced.
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        recordAndStop();
        pumpEvents();
        ASSERT_NE(dialog->audioControl(), nullptr);
        EXPECT_FALSE(body->verticalScrollBar()->isVisible());
        EXPECT_TRUE(wholeInView(dialog->audioControl()));
        EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Snimi ponovno"));
        EXPECT_TRUE(wholeInView(dialog->mainButton()));
    }
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("record-audio-dialog-recorded")));
}
