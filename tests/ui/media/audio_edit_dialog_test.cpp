/*
 * Drives the trim dialog as a user would, in a shown window over the fake host, from opening to
 * the future that editAudio() returns. Opening starts an inspection of the clip, and the range and
 * the save button become usable once its info is there. Saving either fills the future with a side
 * or leaves the dialog open with an error; cancelling, or losing the dialog, finishes the future
 * empty. Tests that look at a state in between set holdProcessing, which parks host calls in
 * host.held until answer() lets them go.
 */
#include "ui/media/media_test_support.h"

#include "support/screenshot.h"
#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_controller.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/range_slider.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

class AudioEditDialogTest : public MediaUiTest {
protected:
    QFuture<std::optional<CardSide>> result;
    AudioEditDialog* dialog = nullptr;

    // Returns once the dialog is on top, which is before the clip has been inspected; a test that
    // touches the range or saves calls waitReady() first. Host failures meant for the inspection
    // have to be set before this call.
    void open(const QByteArray& bytes, const QString& mime = QStringLiteral("audio/wav")) {
        clip = SharedBytes(bytes);
        result = editAudio(win.get(), clip, mime);
        ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
        EXPECT_EQ(dialog->title(), QStringLiteral("Uredi zvuk"));
    }
    void waitReady() {
        ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->info().has_value(); }));
    }
    // setCurrentIndex() alone does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    void choose(int index) {
        QComboBox* box = dialog->purposeBox();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // A hidden label counts as no error, whatever text it still holds.
    QString error() const { return dialog->errorLabel()->isVisible() ? dialog->errorLabel()->text() : QString(); }
    // Drags a handle of the range slider to a fraction of its track.
    void drag(bool endHandle, double fraction) {
        // The fraction runs over the slider's whole span: 0.2 of a 10,000 ms clip aims at 2000 ms.
        // The result is only as fine as one pixel of the track, so tests compare with a tolerance
        // or read the range back from the controller.
        RangeSlider* s = dialog->rangeSlider();
        const QPoint from = s->handleCentre(endHandle);
        const QPoint to(s->positionOf(s->minimum() + fraction * (s->maximum() - s->minimum())), from.y());
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand so that the move carries the left button as held, which is what makes it a
        // drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), s->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, to);
    }
    // Kept so that a test can compare the saved audio with the very buffer that was opened.
    SharedBytes clip;
};

TEST_F(AudioEditDialogTest, LoadsThenOffersThePurposesAndTheRange) {
    host.holdProcessing = true;
    open(FakeMediaHost::wav(61'999));
    EXPECT_TRUE(dialog->loadingBar()->isVisible());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    // The clip is 61,999 × 32 + 44 = 1,984,012 bytes; divided by 1024 that is about 1937.5, shown
    // as 1938.
    EXPECT_EQ(dialog->sizeLabel()->text(), QStringLiteral("Izvorni zapis: 1938 KB"));
    // The dialog and its play control ask for the same buffer: one inspection.
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // Gives a second inspection the chance to show up before the count is checked again.
    pumpEvents();
    EXPECT_EQ(host.held.size(), 1);
    host.answer();
    waitReady();
    EXPECT_FALSE(dialog->loadingBar()->isVisible());
    // One millisecond short of 1:02 still reads 1:01: lengths are cut down to whole seconds, not
    // rounded.
    EXPECT_EQ(dialog->durationLabel()->text(), QStringLiteral("Trajanje: 1:01"));
    QStringList entries;
    for (int i = 0; i < dialog->purposeBox()->count(); ++i) entries << dialog->purposeBox()->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Govor — manja datoteka"), QStringLiteral("Glazba — viša kvaliteta"),
                                    QStringLiteral("Izvorna kvaliteta")}));
    EXPECT_EQ(dialog->purposeBox()->currentIndex(), 0);
    EXPECT_EQ(dialog->selectionLabel()->text(), QStringLiteral("0:00 – 1:01 · odabrano 1:01"));
    EXPECT_EQ(dialog->rangeSlider()->endLabel(), QStringLiteral("1:01"));
    EXPECT_TRUE(dialog->audioControl()->isVisible());
    EXPECT_EQ(dialog->audioControl()->button()->text(), QStringLiteral("Reproduciraj zvuk — Izvorni zapis"));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
}

TEST_F(AudioEditDialogTest, SizeIsRoundedHalfAwayFromZero) {
    QByteArray bytes = FakeMediaHost::wav(10);
    // 1536 bytes are exactly 1.5 KB, the halfway case. The label depends on the byte count alone,
    // so the filler need not be valid sound.
    bytes.resize(1536);
    open(bytes);
    EXPECT_EQ(dialog->sizeLabel()->text(), QStringLiteral("Izvorni zapis: 2 KB"));
}

TEST_F(AudioEditDialogTest, TrimmedRangeIsReencodedForMusic) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    choose(1);
    drag(false, 0.2);
    drag(true, 0.7);
    // Read back before saving, so that the values sent can be compared exactly, while the drag
    // itself is only checked to within 150 ms.
    const qint64 start = std::lround(dialog->controller()->rangeStart());
    const qint64 end = std::lround(dialog->controller()->rangeEnd());
    EXPECT_NEAR(double(start), 2000, 150);
    EXPECT_NEAR(double(end), 7000, 150);
    // Set only now, after the inspection, so that the one held call is the save.
    host.holdProcessing = true;
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    // Saving: every control is off, the play control is gone, Escape does not close.
    EXPECT_TRUE(dialog->savingBar()->isVisible());
    EXPECT_FALSE(dialog->purposeBox()->isEnabled());
    EXPECT_FALSE(dialog->rangeSlider()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->audioControl()->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    const EncodableValue& sent = host.held.first().call.arguments;
    EXPECT_EQ(*sent.member("profile")->string(), QStringLiteral("music"));
    EXPECT_EQ(sent.member("startMs")->toInteger(), start);
    EXPECT_EQ(sent.member("endMs")->toInteger(), end);
    host.answer();
    ASSERT_TRUE(pumpUntilFinished(result));
    ASSERT_TRUE(result.result());
    EXPECT_EQ(result.result()->audioType, QStringLiteral("audio/mp4"));
}

TEST_F(AudioEditDialogTest, ADialogGoneWhileItsClipIsProcessedGivesNothing) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    choose(1);
    host.holdProcessing = true;
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    const QPointer<AudioEditController> controller = dialog->controller();
    // The window closing takes the dialog with it while the host still works.
    delete dialog;
    dialog = nullptr;
    // Destroying the dialog has to finish the future with an empty value, or a caller waiting on
    // it would never go on.
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_FALSE(result.result()) << "nothing was chosen";
    EXPECT_TRUE(controller.isNull());
    // The reply comes after the controller is gone and must find nobody to act on it.
    host.answer();
    pumpEvents();
}

TEST_F(AudioEditDialogTest, OriginalResetsTheRangeAndLocksTheSlider) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    drag(true, 0.5);
    EXPECT_LT(dialog->controller()->rangeEnd(), 9000);
    choose(2);
    EXPECT_EQ(dialog->controller()->rangeStart(), 0);
    EXPECT_EQ(dialog->controller()->rangeEnd(), 10'000);
    EXPECT_FALSE(dialog->rangeSlider()->isEnabled());
    EXPECT_EQ(dialog->noteLabel()->text(), QStringLiteral("Zadržava se izvorna datoteka, bez izrezivanja. Najviše 10 MB."));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(result));
    ASSERT_TRUE(result.result());
    // Keeping the original hands back the same buffer, not an equal copy, and the host is never
    // asked to process it.
    EXPECT_TRUE(result.result()->audio.sameBuffer(clip));
    EXPECT_EQ(callCount("skribbets/audio_processing", "process"), 0);
}

// The line under the slider gives the length that saving cuts, which the saved clip's control shows:
// dragged to 1.6 s and 5.4 s, the ends read 0:01 and 0:05 and the clip lasts 3.8 s.
TEST_F(AudioEditDialogTest, TheSelectionIsTheLengthOfTheSavedClip) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    RangeSlider* s = dialog->rangeSlider();
    drag(false, 0.16);
    drag(true, 0.54);
    const qint64 start = std::lround(dialog->controller()->rangeStart());
    const qint64 end = std::lround(dialog->controller()->rangeEnd());
    // The 60 ms tolerance keeps the labels certain: the start stays within 1540–1660, the end
    // within 5340–5460, and the length between 3680 and 3920 ms. Subtracting the labels would give
    // 4 seconds; the true length reads 0:03.
    ASSERT_NEAR(double(start), 1600, 60);
    ASSERT_NEAR(double(end), 5400, 60);
    EXPECT_EQ(s->startLabel(), "0:01");
    EXPECT_EQ(s->endLabel(), "0:05");
    EXPECT_EQ(dialog->selectionLabel()->text(), "0:01 – 0:05 · odabrano 0:03");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(result));
    ASSERT_TRUE(result.result());
    AudioControl saved(result.result()->audio, result.result()->audioType.value_or(QString()), "Pitanje", win.get());
    ASSERT_TRUE(pumpUntil([&] { return saved.durationMs().has_value(); }));
    EXPECT_EQ(*saved.durationMs(), end - start);
    EXPECT_EQ(saved.durationLabel()->text(), "Trajanje: 0:03");
}

TEST_F(AudioEditDialogTest, EndsInsideOneSecondSelectNoWholeSecond) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    // About 1600 and 1900 ms: both ends read 0:01, and the 300 ms between them are less than a
    // second.
    drag(false, 0.16);
    drag(true, 0.19);
    EXPECT_EQ(dialog->selectionLabel()->text(), "0:01 – 0:01 · odabrano 0:00");
}

TEST_F(AudioEditDialogTest, OriginalIgnoresTheHandles) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    choose(2);
    RangeSlider* s = dialog->rangeSlider();
    // Mouse and keyboard are both tried, since a locked slider must ignore either.
    drag(false, 0.4);
    drag(true, 0.6);
    QTest::keyClick(s, Qt::Key_Left);
    EXPECT_EQ(dialog->controller()->rangeStart(), 0);
    EXPECT_EQ(dialog->controller()->rangeEnd(), 10'000);
    EXPECT_EQ(dialog->selectionLabel()->text(), "0:00 – 0:10 · odabrano 0:10");
    EXPECT_TRUE(saveScreenshot(dialog->grab().toImage(), "audio-edit-original"));
    // Locked handles look so: not in the colour of the handles that move.
    const auto handleColour = [s] { return s->grab().toImage().pixelColor(s->handleCentre(false)); };
    // The lambda grabs the slider anew at each call, so this colour is stored before the purpose
    // changes.
    const QColor locked = handleColour();
    // Back to speech the handles move again.
    choose(0);
    EXPECT_TRUE(s->isEnabled());
    EXPECT_NE(handleColour(), locked);
    EXPECT_EQ(handleColour(), Theme::scheme().primary);
    drag(true, 0.5);
    EXPECT_LT(dialog->controller()->rangeEnd(), 9000);
}

TEST_F(AudioEditDialogTest, OriginalOfABigClipFailsInsideTheDialog) {
    open(FakeMediaHost::wav(330'000));  // 10,560,044 bytes
    waitReady();
    choose(2);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("Izvorni zvuk prelazi 10 MB. Odaberi Govor ili Glazba."));
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
}

TEST_F(AudioEditDialogTest, MetHandlesAreRefusedOnSaving) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    drag(false, 0.5);
    drag(true, 0.0);  // the end handle stops at the start handle
    // With both handles at about 5000 ms the selection is empty, below the tenth of a second that
    // saving asks for. The dialog stays open, so the future is unfinished.
    EXPECT_EQ(std::lround(dialog->controller()->rangeEnd()), std::lround(dialog->controller()->rangeStart()));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("Odaberi barem desetinku sekunde zvuka."));
    EXPECT_FALSE(result.isFinished());
}

TEST_F(AudioEditDialogTest, HostRefusalShowsItsMessage) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    // Speech is the purpose chosen at the start, so this save goes to the host, and its words are
    // shown unchanged.
    host.processFailure = QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio.");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio."));
}

TEST_F(AudioEditDialogTest, AFailedSaveByKeysLeavesTheFocusOnSpremiZvuk) {
    open(FakeMediaHost::wav(10'000));
    waitReady();
    host.processFailure = QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio.");
    // The tab reason marks the focus as coming from the keyboard, so its indicator should show. Qt
    // takes the focus from a widget that is disabled, as this button is during the save, so it has
    // to be given back afterwards.
    dialog->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->saveButton(), Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return !error().isEmpty(); }));
    pumpEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog->saveButton()) << "the controls were disabled while it saved";
    EXPECT_TRUE(FocusVisibility::shows(dialog->saveButton()));
}

TEST_F(AudioEditDialogTest, UninspectableClipCanOnlyBeCancelled) {
    host.inspectFailure = QStringLiteral("Trajanje zvučnog zapisa nije valjano.");
    open(FakeMediaHost::wav(10'000));
    ASSERT_TRUE(pumpUntil([&] { return !error().isEmpty(); }));
    // The dialog shows its own text here, not the host's, unlike a failed save.
    EXPECT_EQ(error(), QStringLiteral("Trajanje nije moguće pročitati. Provjeri je li zvučna datoteka ispravna."));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->loadingBar()->isVisible());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_FALSE(result.result());
}

TEST_F(AudioEditDialogTest, OpeningStopsThePlayingClip) {
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-elsewhere"), SharedBytes(FakeMediaHost::wav(100)),
                                                  QStringLiteral("audio/wav"))));
    ASSERT_TRUE(host.playingId);
    open(FakeMediaHost::wav(10'000));
    // Checked without waiting for the inspection: the other clip is already stopped when the
    // dialog is found on top.
    EXPECT_FALSE(host.playingId);
    EXPECT_EQ(callCount("skribbets/audio", "stop"), 1);
}

}  // namespace
