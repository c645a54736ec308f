// The trim dialog by keyboard, with keys delivered as the window system delivers them: it opens
// with the focus away from "Odustani", so Enter saves the clip rather than throwing it away; an
// arrow press moves a handle by the second its label shows; the purpose's arrows keep the cut.

#include "ui/media/media_test_support.h"

#include "support/window_system_input.h"
#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_controller.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/range_slider.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

class AudioEditKeysTest : public MediaUiTest {
protected:
    AudioEditDialog* openReady(qint64 ms) {
        result = editAudio(win.get(), SharedBytes(FakeMediaHost::wav(ms)), QStringLiteral("audio/wav"));
        AudioEditDialog* dialog = nullptr;
        EXPECT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
        if (dialog) EXPECT_TRUE(pumpUntil([&] { return dialog->controller()->info().has_value(); }));
        return dialog;
    }
    // Tab from where the focus is until it reaches `target` (a handful of stops at most).
    static bool tabTo(QWidget* target) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i)
            window_input::key(target->window(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    // What the play control of the saved clip says, as the editor's side shows it.
    std::optional<QString> savedDuration() {
        if (!pumpUntilFinished(result) || !result.result()) return std::nullopt;
        const CardSide side = *result.result();
        AudioControl control(side.audio, side.audioType.value_or(QString()), QStringLiteral("Pitanje"), win.get());
        if (!pumpUntil([&] { return control.durationMs().has_value(); })) return std::nullopt;
        return control.durationLabel()->text();
    }

    QFuture<std::optional<CardSide>> result;
};

TEST_F(AudioEditKeysTest, EnterSavesOnceTheClipIsReadAndNeverCancels) {
    host.holdProcessing = true;
    QFuture<std::optional<CardSide>> result =
        editAudio(win.get(), SharedBytes(FakeMediaHost::wav(10'000)), QStringLiteral("audio/wav"));
    AudioEditDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost())); }));
    EXPECT_NE(QApplication::focusWidget(), dialog->cancelButton()) << "the focus starts on Odustani";
    // Still being read: nothing to save, and the dialog stays.
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_FALSE(result.isFinished()) << "Enter closed the dialog while it read the clip";
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; }));
    host.answer();
    ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->info().has_value(); }));
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return host.held.size() == 1; })) << "Enter did not save";
    EXPECT_EQ(callCount("skribbets/audio_processing", "process"), 1);
    host.answer();
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_TRUE(result.result().has_value()) << "Enter cancelled the trim";
}

// Labels show whole seconds, so each press moves a handle to the next whole second (the clip's end
// being the last stop), and the line under the slider, what is sent and the saved clip say the same.
TEST_F(AudioEditKeysTest, EachArrowPressMovesAHandleByASecondItsLabelShows) {
    AudioEditDialog* dialog = openReady(8430);
    ASSERT_NE(dialog, nullptr);
    RangeSlider* slider = dialog->rangeSlider();
    ASSERT_TRUE(tabTo(slider));
    ASSERT_FALSE(slider->endHandleActive()) << "Tab arrives at the start handle";
    struct Press {
        Qt::Key key;
        const char* start;
        const char* end;
    };
    // Right on the start handle, then Tab to the end handle and Left from the clip's end at 8.43 s.
    for (const Press& p : {Press{Qt::Key_Right, "0:01", "0:08"}, Press{Qt::Key_Right, "0:02", "0:08"},
                           Press{Qt::Key_Right, "0:03", "0:08"}, Press{Qt::Key_Tab, "0:03", "0:08"},
                           Press{Qt::Key_Left, "0:03", "0:07"}}) {
        window_input::key(win.get(), p.key);
        EXPECT_EQ(slider->startLabel(), QString::fromLatin1(p.start));
        EXPECT_EQ(slider->endLabel(), QString::fromLatin1(p.end));
    }
    EXPECT_EQ(QApplication::focusWidget(), slider);
    EXPECT_EQ(dialog->controller()->rangeStart(), 3000);
    EXPECT_EQ(dialog->controller()->rangeEnd(), 7000);
    EXPECT_EQ(dialog->selectionLabel()->text(), QStringLiteral("0:03 – 0:07 · odabrano 0:04"));

    window_input::key(win.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntilFinished(result)) << "Enter on the slider did not save";
    const QList<FakeMediaHost::Call> sent =
        host.callsOf(QStringLiteral("skribbets/audio_processing"), QStringLiteral("process"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].arguments.member("startMs")->toInteger(), 3000);
    EXPECT_EQ(sent[0].arguments.member("endMs")->toInteger(), 7000);
    EXPECT_EQ(savedDuration(), QStringLiteral("Trajanje: 0:04"));
}

// A handle that a drag left between two seconds goes to the next whole second in the key's direction.
TEST_F(AudioEditKeysTest, AnArrowAfterADragGoesToTheNextWholeSecond) {
    AudioEditDialog* dialog = openReady(10'000);
    ASSERT_NE(dialog, nullptr);
    RangeSlider* slider = dialog->rangeSlider();
    const QPoint between(slider->positionOf(1500), slider->handleCentre(false).y());
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, between);
    const double dragged = dialog->controller()->rangeStart();
    ASSERT_GT(dragged, 1000);
    ASSERT_LT(dragged, 2000);
    ASSERT_TRUE(tabTo(slider));
    window_input::key(win.get(), Qt::Key_Right);
    EXPECT_EQ(dialog->controller()->rangeStart(), 2000);
    window_input::key(win.get(), Qt::Key_Left);
    window_input::key(win.get(), Qt::Key_Left);
    EXPECT_EQ(dialog->controller()->rangeStart(), 0);
    window_input::key(win.get(), Qt::Key_Left);
    EXPECT_EQ(dialog->controller()->rangeStart(), 0) << "past the clip's start";
}

// The purpose's arrow keys pass through "Izvorna kvaliteta", which shows the whole clip; back on
// speech or music the cut is there again, and it is what gets saved.
TEST_F(AudioEditKeysTest, ThePurposesArrowsKeepTheCut) {
    AudioEditDialog* dialog = openReady(10'000);
    ASSERT_NE(dialog, nullptr);
    RangeSlider* slider = dialog->rangeSlider();
    ASSERT_TRUE(tabTo(slider));
    for (int i = 0; i < 2; ++i) window_input::key(win.get(), Qt::Key_Right);
    window_input::key(win.get(), Qt::Key_Tab);
    for (int i = 0; i < 4; ++i) window_input::key(win.get(), Qt::Key_Left);
    const QString cut = QStringLiteral("0:02 – 0:06 · odabrano 0:04");
    ASSERT_EQ(dialog->selectionLabel()->text(), cut);

    QComboBox* purpose = dialog->purposeBox();
    window_input::key(win.get(), Qt::Key_Tab, Qt::ShiftModifier);
    window_input::key(win.get(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), purpose);
    struct Step {
        Qt::Key key;
        AudioQuality quality;
        const char* selection;
        bool sliderOn;
    };
    for (const Step& s : {Step{Qt::Key_Down, AudioQuality::music, "0:02 – 0:06 · odabrano 0:04", true},
                          Step{Qt::Key_Down, AudioQuality::original, "0:00 – 0:10 · odabrano 0:10", false},
                          Step{Qt::Key_Up, AudioQuality::music, "0:02 – 0:06 · odabrano 0:04", true}}) {
        window_input::key(win.get(), s.key);
        EXPECT_EQ(dialog->controller()->quality(), s.quality);
        EXPECT_EQ(dialog->selectionLabel()->text(), QString::fromUtf8(s.selection));
        EXPECT_EQ(slider->isEnabled(), s.sliderOn);
    }
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(result));
    const QList<FakeMediaHost::Call> sent =
        host.callsOf(QStringLiteral("skribbets/audio_processing"), QStringLiteral("process"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(*sent[0].arguments.member("profile")->string(), QStringLiteral("music"));
    EXPECT_EQ(sent[0].arguments.member("startMs")->toInteger(), 2000);
    EXPECT_EQ(sent[0].arguments.member("endMs")->toInteger(), 6000);
}

}  // namespace
