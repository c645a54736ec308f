/*
 * Drives the picture crop dialog through its whole life: opened by cropImage, loaded, adjusted by
 * mouse or by request calls, then applied or dismissed. The helper open starts a crop and takes
 * the new dialog from the top of the overlays. waitLoaded has to follow before a test reads the
 * preview or the error, because loading ends on a later turn of the event loop. The outcome
 * arrives through the future in result, which holds a CardSide after applying and an empty
 * optional after a dismissal.
 */
#include "support/ui_test_support.h"

#include "support/memory_deck_file.h"
#include "support/picture_builder.h"
#include "support/pump_events.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/media/range_slider.h"

#include <QLabel>
#include <QPushButton>

namespace {

class ImageCropDialogTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win;
    QFuture<std::optional<CardSide>> result;
    // Borrowed, not owned: open sets it anew for each dialog, and it must not be used once that
    // dialog has closed.
    ImageCropDialog* dialog = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        win = window(900, 800);
    }
    // Overlays are closed first, while their window still exists. The loop ends only because done
    // takes the overlay off the top; events still queued then run before the base class tears
    // down.
    void TearDown() override {
        while (ModalOverlay* top = ModalOverlay::topmost()) top->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }
    void open(const QByteArray& bytes) { open(SharedBytes(bytes)); }
    void open(const SharedBytes& bytes) {
        CardSide side;
        side.image = bytes;
        // A text that must not come back: the first test expects the applied side to have none.
        side.text = QStringLiteral("ignored");
        picked = side.image;
        result = cropImage(win.get(), side);
        dialog = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Izrezi sliku"));
    }
    // Either outcome ends the wait, so a picture that cannot be opened does not use up the time
    // limit. The caller then checks which of the two it got.
    bool waitLoaded() {
        return pumpUntil([&] { return dialog->hasPreview() || !dialog->errorText().isEmpty(); }, 20000);
    }
    // Takes the start handle when endHandle is false. The target is a value from 0 to 1, turned
    // into a pixel by the slider itself, and the pointer stays at the height of the handle's
    // centre.
    void drag(RangeSlider* s, bool endHandle, double to) {
        const QPoint from = s->handleCentre(endHandle);
        const QPoint target(s->positionOf(to), from.y());
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
        // A move has no button as its cause but reports the left one as held down, which is what
        // makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(target), s->mapToGlobal(QPointF(target)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, target);
    }
    SharedBytes picked;
};

TEST_F(ImageCropDialogTest, ApplyingTheWholePictureGivesTheOptimizersResultForThePickedFile) {
    const QByteArray png = pictures::encoded(pictures::gradient(1200, 900), "PNG");
    // Stops here if the generated file reaches 512 KiB, so the byte comparison at the end is made
    // on a small file only.
    ASSERT_LT(png.size(), 512 * 1024);
    open(png);
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(dialog->preview().size(), QSize(1200, 900));
    EXPECT_TRUE(dialog->applyButton()->isEnabled());
    EXPECT_EQ(dialog->horizontalSlider()->startLabel(), QStringLiteral("0%"));
    EXPECT_EQ(dialog->horizontalSlider()->endLabel(), QStringLiteral("100%"));
    // Moved and put back with "Cijela slika": still the whole picture.
    drag(dialog->horizontalSlider(), false, 0.3);
    EXPECT_EQ(dialog->horizontalSlider()->startLabel(), QStringLiteral("30%"));
    QTest::mouseClick(dialog->wholeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->region(), QRectF(0, 0, 1, 1));
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntilFinished(result, 20000));
    const std::optional<CardSide> side = result.result();
    ASSERT_TRUE(side);
    // Compares bytes, not pixels: the whole region gives back exactly the file that was picked.
    EXPECT_EQ(side->image.bytes(), png);
    EXPECT_EQ(side->mime, QStringLiteral("image/png"));
    EXPECT_TRUE(side->text.isEmpty());
}

TEST_F(ImageCropDialogTest, CroppedRegionComesFromThePreview) {
    open(pictures::encoded(pictures::gradient(4000, 3000), "JPEG", 90));
    ASSERT_TRUE(waitLoaded());
    // Both sides shrink by the same factor: 4000 x 0.512 = 2048 and 3000 x 0.512 = 1536.
    EXPECT_EQ(dialog->preview().size(), QSize(2048, 1536));
    dialog->requestHorizontal(0, 0.5);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    // The test pumps no events after the click, so the saving state has to be set within the click
    // itself.
    EXPECT_EQ(dialog->applyButton()->text(), QStringLiteral("Spremanje..."));
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->horizontalSlider()->isEnabled());
    // While saving neither Escape nor the sliders do anything.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    dialog->requestHorizontal(0.2, 0.4);
    EXPECT_EQ(dialog->region(), QRectF(0, 0, 0.5, 1));
    ASSERT_TRUE(pumpUntilFinished(result, 20000));
    ASSERT_TRUE(result.result());
    const QImage cropped = pictures::decoded(result.result()->image.bytes());
    // Half of the preview's 2048 pixels in width and its full height; cutting the source instead
    // would give 2000 x 3000.
    EXPECT_EQ(cropped.size(), QSize(1024, 1536));
}

TEST_F(ImageCropDialogTest, SpansBelowTwoHundredthsAreIgnored) {
    open(pictures::encoded(pictures::gradient(400, 300), "PNG"));
    ASSERT_TRUE(waitLoaded());
    // A span of 0.01 is dropped and the region stays whole; the 0.02 requested next is just wide
    // enough.
    dialog->requestHorizontal(0.5, 0.51);
    EXPECT_EQ(dialog->region(), QRectF(0, 0, 1, 1));
    dialog->requestHorizontal(0.5, 0.52);
    EXPECT_DOUBLE_EQ(dialog->region().left(), 0.5);
    EXPECT_DOUBLE_EQ(dialog->region().right(), 0.52);
    // Dragging the end handle onto the start does not move it.
    drag(dialog->verticalSlider(), false, 0.6);
    // Start and end would both be 0.6, a span of 0, so the bottom stays at 1.0.
    drag(dialog->verticalSlider(), true, 0.6);
    EXPECT_DOUBLE_EQ(dialog->region().top(), 0.6);
    EXPECT_DOUBLE_EQ(dialog->region().bottom(), 1.0);
}

TEST_F(ImageCropDialogTest, UnreadablePicturesShowOneSentence) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray truncated = pictures::encoded(pictures::gradient(400, 300), "PNG");
    // Sixty bytes still hold the PNG signature and the header chunk (8 + 25 bytes), so the file
    // starts like a real picture but lacks its pixels.
    truncated.truncate(60);
    QByteArray hugeWebp = pictures::encoded(pictures::gradient(64, 64), "WEBP");
    hugeWebp.resize(26 * 1024 * 1024 + 1);
    const Case cases[] = {
        {"text named like a picture", QByteArray("just some text, not a picture at all")},
        {"truncated png", truncated},
        {"webp over 25 MiB", hugeWebp},
        {"9000 x 6000 pixels", pictures::pngHeaderOnly(9000, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.bytes);
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(dialog->errorText(), QStringLiteral("Sliku nije moguće otvoriti. Odaberi drugu sliku."));
        EXPECT_FALSE(dialog->hasPreview());
        EXPECT_FALSE(dialog->applyButton()->isEnabled());
        EXPECT_FALSE(dialog->horizontalSlider()->isVisible());
        // Each case has to be closed and finished before the next one, since open takes whatever
        // overlay is topmost.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(pumpUntilFinished(result));
        EXPECT_FALSE(result.result());
    }
}

TEST_F(ImageCropDialogTest, AStoredPictureIsReadOffTheUiThread) {
    auto file = std::make_shared<MemoryDeckFile>(pictures::encoded(pictures::gradient(400, 300), "PNG"));
    open(MemoryDeckFile::whole(file));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(dialog->preview().size(), QSize(400, 300));
    // Without a read counted here, the next check would also pass for a file that was never
    // touched.
    EXPECT_GT(file->reads, 0);
    EXPECT_FALSE(file->readOnUiThread) << "the UI thread waited for the disk";
}

TEST_F(ImageCropDialogTest, ClickBesideThePanelDoesNotClose) {
    open(pictures::encoded(pictures::gradient(400, 300), "PNG"));
    ASSERT_TRUE(waitLoaded());
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), dialog);
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_FALSE(result.result());
}

TEST_F(ImageCropDialogTest, ClosingWhileDecodingShowsNothing) {
    open(pictures::encoded(pictures::noise(3000, 2000, 7), "PNG"));
    // The test pumps no events between open and done, so the dialog closes before a decoded
    // preview can be delivered.
    dialog->done(false);
    ASSERT_TRUE(pumpUntilFinished(result));
    EXPECT_FALSE(result.result());
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
}

}  // namespace
