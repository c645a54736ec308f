/*
 * Opens a two-card deck with plain red pictures in the editor, once for each window in
 * kScreenWindows, and checks by pixel colour that the deck cover and the card picture tiles are
 * drawn with rounded corners. Each test waits until its BoundedImage is ready, pins its box size,
 * then grabs that part of the window and samples the centre, the four corners and two edges. The
 * order matters: a grab taken before the picture is ready or laid out would be measured against
 * the wrong pixels.
 */
#include "ui/editor/editor_test_support.h"

#include "support/picture_builder.h"
#include "support/window_sizes.h"
#include "ui/cards/bounded_image.h"
#include "ui/editor/card_image_dialog.h"

#include <QDir>
#include <QScrollArea>

namespace {

const QColor kPictureRed(255, 0, 0);

// A deck whose cover and card pictures are plain red, so any red pixel is the picture's.
SkribDocument redDeck() {
    // At 300x200 the source is larger than both boxes measured below, 220x140 and 150x112.
    const QByteArray red = pictures::encoded(pictures::filled(300, 200, kPictureRed), "PNG");
    SkribDocument d = samples::deck(2);
    d.thumbnail = SharedBytes(red);
    d.thumbnailMime = QStringLiteral("image/png");
    d.cards[0].question.image = SharedBytes(red);
    d.cards[0].question.mime = QStringLiteral("image/png");
    return d;
}

// The assertion on the folder leaves only this helper; the calling test is marked failed but runs
// on to its own checks.
void keepEditorPicture(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(SKRIB_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class EditorPictureCornersTest : public EditorTest, public ::testing::WithParamInterface<ScreenWindow> {
protected:
    // The picture as the window shows it, with what lies beneath at its corners.
    QImage shown(BoundedImage* picture) const {
        // Grabs from the window rather than from the picture, so the corner pixels hold whatever
        // the window paints behind it.
        return win->grab(QRect(picture->mapTo(win.get(), QPoint(0, 0)), picture->size())).toImage();
    }

    // The picture is drawn inside its box, and the corners of the box stay the background.
    static void expectRoundedCorners(const QImage& image, int radius) {
        ASSERT_FALSE(image.isNull());
        const int w = image.width(), h = image.height();
        EXPECT_EQ(countNear(image, QRect(w / 2 - 2, h / 2 - 2, 5, 5), kPictureRed), 25) << "the picture is shown";
        // Inside the corner's square but outside its arc.
        const int in = radius / 4;
        for (const QPoint corner : {QPoint(in, in), QPoint(w - 1 - in, in), QPoint(in, h - 1 - in),
                                    QPoint(w - 1 - in, h - 1 - in)})
            EXPECT_EQ(countNear(image, QRect(corner, QSize(1, 1)), kPictureRed), 0)
                << "the corner at " << corner.x() << "," << corner.y() << " shows the picture";
        // Along the edges, past the arcs, the picture reaches the border.
        EXPECT_EQ(countNear(image, QRect(w / 2, 0, 1, 1), kPictureRed), 1);
        EXPECT_EQ(countNear(image, QRect(0, h / 2, 1, 1), kPictureRed), 1);
    }
};

TEST_P(EditorPictureCornersTest, TheDeckCoverHasRoundedCorners) {
    open(redDeck(), std::nullopt, GetParam().width, GetParam().height);
    BoundedImage* cover = page->details()->cover();
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return cover->isReady(); }, 60000));
    ASSERT_FALSE(cover->failed());
    // The grab shows only what is scrolled into view, so the cover is brought there first.
    page->scrollArea()->ensureWidgetVisible(cover, 0, 40);
    pumpEvents();
    ASSERT_EQ(cover->size(), QSize(220, 140));
    if (GetParam().width == 1280) keepEditorPicture(win->grab().toImage(), QStringLiteral("editor_cover_corners"));
    expectRoundedCorners(shown(cover), 22);
}

TEST_P(EditorPictureCornersTest, TheTilesOfPicturesFromTheCardsHaveRoundedCorners) {
    open(redDeck(), std::nullopt, GetParam().width, GetParam().height);
    QTest::mouseClick(page->details()->coverFromCardButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<CardImageDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    // Only the first card has a picture, and the cover adds no tile.
    ASSERT_EQ(dialog->tiles().size(), 1);
    auto* picture = dialog->tiles().first()->findChild<BoundedImage*>();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return picture->isReady(); }, 60000));
    pumpEvents();
    ASSERT_EQ(picture->size(), QSize(150, 112));
    if (GetParam().width == 1280) keepEditorPicture(win->grab().toImage(), QStringLiteral("editor_card_tiles_corners"));
    expectRoundedCorners(shown(picture), 20);
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorPictureCornersTest, ::testing::ValuesIn(kScreenWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
