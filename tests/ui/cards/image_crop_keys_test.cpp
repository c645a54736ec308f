// The crop dialog by keyboard, with keys delivered as the window system delivers them: Enter
// applies (never cancels), Tab walks the handles of each range slider, the arrows move the handle
// that has the focus, and that handle carries a focus mark.

#include "support/ui_test_support.h"

#include "support/picture_builder.h"
#include "support/window_system_input.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/media/range_slider.h"
#include "ui/shell/focus_visibility.h"

#include <QPushButton>

namespace {

class ImageCropKeysTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win;
    QFuture<std::optional<CardSide>> result;
    ImageCropDialog* dialog = nullptr;
    // Encoded anew for each test; the first test compares the applied result with these very
    // bytes.
    QByteArray png = pictures::encoded(pictures::gradient(600, 400), "PNG");

    void SetUp() override {
        UiTest::SetUp();
        win = window(900, 800);
    }
    // The dialog has to go before the window it was opened on, and queued events before the base
    // class tears down.
    void TearDown() override {
        while (ModalOverlay* top = ModalOverlay::topmost()) top->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }
    void open(const QByteArray& bytes) {
        CardSide side;
        side.image = SharedBytes(bytes);
        result = cropImage(win.get(), side);
        dialog = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
        ASSERT_NE(dialog, nullptr);
    }
    // Returns true for a failed picture as well, so tests that need the preview check hasPreview
    // or a later effect of it.
    bool waitLoaded() {
        return pumpUntil([&] { return dialog->hasPreview() || !dialog->errorText().isEmpty(); }, 20000);
    }
    // The key is given to the window and not to a chosen widget, so the focus decides who handles
    // it. A test must therefore put the focus in place before it sends a key.
    void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window_input::key(win.get(), code, modifiers);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

TEST_F(ImageCropKeysTest, EnterAppliesTheWholePictureAndNeverCancels) {
    open(png);
    EXPECT_NE(focus(), dialog->cancelButton()) << "the focus starts on Odustani";
    // While loading Enter has nothing to apply and leaves the dialog open.
    key(Qt::Key_Return);
    // An assertion rather than an expectation, because the rest of the test needs the dialog that
    // Enter might have closed.
    ASSERT_FALSE(result.isFinished()) << "Enter closed the dialog while it loaded";
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(dialog->hasPreview());
    EXPECT_NE(focus(), dialog->cancelButton());
    key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntilFinished(result, 20000)) << "Enter did not apply";
    ASSERT_TRUE(result.result().has_value()) << "Enter cancelled the crop";
    EXPECT_EQ(result.result()->image.bytes(), png);
}

TEST_F(ImageCropKeysTest, EnterDoesNothingWhenThePictureCannotBeOpened) {
    open(QByteArray("not a picture at all"));
    ASSERT_TRUE(waitLoaded());
    ASSERT_FALSE(dialog->errorText().isEmpty());
    key(Qt::Key_Return);
    // The dialog stays open with its error: Enter neither applies a missing picture nor counts as
    // a cancel.
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
}

TEST_F(ImageCropKeysTest, TabWalksEachHandleAndTheArrowsMoveTheOneWithTheFocus) {
    open(png);
    ASSERT_TRUE(waitLoaded());
    RangeSlider* across = dialog->horizontalSlider();
    RangeSlider* down = dialog->verticalSlider();
    // From "Odustani" backwards round to the first control: Tab then goes forwards from the dialog's end.
    dialog->applyButton()->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), across) << "Tab from the last control wraps to the first slider";
    EXPECT_FALSE(across->endHandleActive());
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    // Each press moves the start by 0.01, so two give a left edge of 0.02 while the other three
    // edges stay. QRectF compares with a tolerance, which absorbs the rounding of the two steps.
    EXPECT_EQ(dialog->region(), QRectF(QPointF(0.02, 0), QPointF(1, 1)));

    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), across) << "the second Tab stays for the end handle";
    EXPECT_TRUE(across->endHandleActive());
    key(Qt::Key_Left);
    // The end handle steps down from 1.0 to 0.99. The left edge is checked too, to show that the
    // arrow did not also move the start handle.
    EXPECT_NEAR(dialog->region().right(), 0.99, 1e-9);
    EXPECT_NEAR(dialog->region().left(), 0.02, 1e-9);

    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), down);
    EXPECT_FALSE(down->endHandleActive());
    // Up raises the value, so the top edge goes from 0 to 0.01, which is further down the picture.
    key(Qt::Key_Up);
    EXPECT_NEAR(dialog->region().top(), 0.01, 1e-9);

    // Shift+Tab comes back to the end handle of the slider before.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), across);
    EXPECT_TRUE(across->endHandleActive());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), across);
    EXPECT_FALSE(across->endHandleActive());
    // The start handle is the first stop of the slider, so one more step back has to leave it.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(focus(), across);
}

TEST_F(ImageCropKeysTest, TheHandleWithTheFocusCarriesAMark) {
    open(png);
    ASSERT_TRUE(waitLoaded());
    RangeSlider* across = dialog->horizontalSlider();
    // A shade derived from the theme's primary colour: darker(160) divides its brightness by 1.6.
    const QColor ring = Theme::scheme().primary.darker(160);
    // The ring lies just outside the handle, left of the start handle's centre.
    const auto ringPixels = [&](bool endHandle) {
        const QImage shot = across->grab().toImage();
        const QPoint c = across->handleCentre(endHandle);
        // Counts ring-coloured pixels in two strips, each 2 wide and 6 high, one on either side of
        // the handle's centre. With the centre at x = 100 they cover columns 87 to 88 and 111 to
        // 112. A strip reaching past the edge of the shot is clipped. Widget coordinates serve as
        // pixel coordinates, which holds at a device pixel ratio of 1.
        return countNear(shot, QRect(c.x() - 13, c.y() - 3, 2, 6).intersected(shot.rect()), ring, 60) +
               countNear(shot, QRect(c.x() + 11, c.y() - 3, 2, 6).intersected(shot.rect()), ring, 60);
    };
    dialog->applyButton()->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    // The baseline: with the focus on a button the same strips must be empty, otherwise the counts
    // below would prove nothing.
    EXPECT_EQ(ringPixels(false), 0) << "a mark without the focus";
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), across);
    ASSERT_TRUE(FocusVisibility::shows(across));
    EXPECT_GT(ringPixels(false), 0) << "no mark on the start handle";
    // The handles still stand at opposite ends of the slider, so the strips of one cannot pick up
    // the ring of the other.
    EXPECT_EQ(ringPixels(true), 0);
    key(Qt::Key_Tab);
    EXPECT_GT(ringPixels(true), 0) << "no mark on the end handle";
    EXPECT_EQ(ringPixels(false), 0);
    EXPECT_TRUE(saveScreenshot(dialog->grab().toImage(), "crop-dialog-end-handle-focus"));
}

}  // namespace
