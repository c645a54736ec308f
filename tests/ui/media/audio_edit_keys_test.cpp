// The trim dialog by keyboard, with keys delivered as the window system delivers them: it opens
// with the focus away from "Odustani", so Enter saves the clip rather than throwing it away.

#include "ui/media/media_test_support.h"

#include "support/window_system_input.h"
#include "ui/media/audio_edit_controller.h"
#include "ui/media/audio_edit_dialog.h"

#include <QPushButton>

namespace {

class AudioEditKeysTest : public MediaUiTest {};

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

}  // namespace
