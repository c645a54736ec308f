/*
 * Checks how BoundedImage turns encoded bytes into a picture and paints it. Decoding runs in the
 * background, so each case builds an element, pumps events until isReady() and only then looks at
 * the result. The first cases cover size, orientation and how elements share a decoded picture,
 * counted through decodesStarted(); then come reading from a file, failures and the two fits. The
 * last case compares painted pixels with a reference drawing made by drawnDirectly().
 */
#include "support/ui_test_support.h"

#include "support/memory_deck_file.h"
#include "support/picture_builder.h"
#include "support/pump_events.h"
#include "ui/cards/bounded_image.h"
#include "ui/shell/assets.h"

#include <QLabel>
#include <QPainter>

#include <memory>

namespace {

class BoundedImageTest : public UiTest {
protected:
    // Returns the size of the decoded picture, not of the widget. The element has no parent and is
    // never shown, so decoding does not depend on a paint.
    QSize decodedSize(const QByteArray& bytes, int bound) {
        BoundedImageOptions options;
        options.cacheWidth = bound;
        BoundedImage image(SharedBytes(bytes), ImageFit::contain, options);
        EXPECT_TRUE(pumpUntil([&] { return image.isReady(); }, 20000));
        return image.image().size();
    }
};

TEST_F(BoundedImageTest, DecodesToTheBoundNeverLarger) {
    struct Case {
        const char* name;
        QSize picture;
        int bound;
        QSize expected;
    };
    // The bound holds for the longer side, although the option is named after the width: 1000 x
    // 3000 at 1200 is scaled by 0.4 to 400 x 1200. A picture within the bound keeps its size and
    // is not enlarged.
    const Case cases[] = {
        {"landscape, default bound", {4000, 3000}, 1200, {1200, 900}},
        {"landscape, small bound", {4000, 3000}, 180, {180, 135}},
        {"portrait", {1000, 3000}, 1200, {400, 1200}},
        {"small picture", {300, 200}, 1200, {300, 200}},
    };
    for (const Case& c : cases) {
        const QByteArray jpeg = pictures::encoded(pictures::gradient(c.picture.width(), c.picture.height()), "JPEG", 80);
        EXPECT_EQ(decodedSize(jpeg, c.bound), c.expected) << c.name;
    }
}

TEST_F(BoundedImageTest, OrientationIsApplied) {
    const QByteArray jpeg = pictures::withExifOrientation(
        pictures::encoded(pictures::gradient(800, 400), "JPEG", 80), 6);  // rotated a quarter turn
    // The 800 x 400 picture is scaled to 200 x 100, and the quarter turn swaps the sides.
    EXPECT_EQ(decodedSize(jpeg, 200), QSize(100, 200));
}

TEST_F(BoundedImageTest, SameBufferIsDecodedOncePerBound) {
    const SharedBytes bytes(pictures::encoded(pictures::gradient(600, 400), "PNG"));
    // The counter is shared by all elements and keeps running from case to case, so only the
    // difference to this value counts.
    const int before = BoundedImage::decodesStarted();
    BoundedImage a(bytes, ImageFit::contain), b(bytes, ImageFit::cover);
    ASSERT_TRUE(pumpUntil([&] { return a.isReady() && b.isReady(); }));
    // The fit concerns painting only, so `a` and `b` share one decode despite their different
    // fits.
    EXPECT_EQ(BoundedImage::decodesStarted(), before + 1);
    BoundedImageOptions small;
    small.cacheWidth = 100;
    BoundedImage c(bytes, ImageFit::contain, small);
    // Equal content in another buffer is decoded on its own.
    BoundedImage d(SharedBytes(QByteArray(bytes.constData(), bytes.size())), ImageFit::contain);
    ASSERT_TRUE(pumpUntil([&] { return c.isReady() && d.isReady(); }));
    // One decode for `a` and `b`, one for the smaller bound and one for the copied buffer. The
    // height of `c` is 400 x 100 / 600 = 66.7, rounded to 67.
    EXPECT_EQ(BoundedImage::decodesStarted(), before + 3);
    EXPECT_EQ(c.image().size(), QSize(100, 67));
}

TEST_F(BoundedImageTest, ABufferMadeAfterAnotherWentAwayIsDecodedAfresh) {
    const int before = BoundedImage::decodesStarted();
    for (int i = 0; i < 10; ++i) {
        // Same size each time, so a freed address is likely to come back.
        const SharedBytes bytes(pictures::encoded(pictures::filled(100 + i, 50, QColor(10 * i, 0, 0)), "PNG"));
        BoundedImage image(bytes, ImageFit::contain);
        ASSERT_TRUE(pumpUntil([&] { return image.isReady(); }));
        // The width differs in each round, so a picture kept from an earlier buffer at the same
        // address would give itself away.
        EXPECT_EQ(image.image().width(), 100 + i);
    }
    EXPECT_EQ(BoundedImage::decodesStarted(), before + 10);
}

TEST_F(BoundedImageTest, APictureNoElementShowsAnyMoreIsNotKept) {
    const SharedBytes bytes(pictures::encoded(pictures::gradient(300, 200), "PNG"));
    const int before = BoundedImage::decodesStarted();
    {
        // The inner scope destroys the element while `bytes` lives on, which separates the life of
        // the decoded picture from that of the buffer.
        BoundedImage shown(bytes, ImageFit::contain);
        ASSERT_TRUE(pumpUntil([&] { return shown.isReady(); }));
    }
    // The buffer lives on (its deck is open); its decoded picture went with the last element.
    BoundedImage again(bytes, ImageFit::contain);
    ASSERT_TRUE(pumpUntil([&] { return again.isReady(); }));
    EXPECT_EQ(BoundedImage::decodesStarted(), before + 2);
    EXPECT_EQ(again.image().size(), QSize(300, 200));
}

TEST_F(BoundedImageTest, AStoredPictureIsReadFromItsFileOffTheUiThreadAndACutFileShowsTheError) {
    auto file = std::make_shared<MemoryDeckFile>(pictures::encoded(pictures::gradient(300, 200), "PNG"));
    {
        BoundedImage shown(MemoryDeckFile::whole(file), ImageFit::contain);
        ASSERT_TRUE(pumpUntil([&] { return shown.isReady(); }));
        EXPECT_FALSE(shown.failed());
        EXPECT_EQ(shown.image().size(), QSize(300, 200));
    }
    EXPECT_GT(file->reads.load(), 0);
    EXPECT_FALSE(file->readOnUiThread.load()) << "the UI thread waited for the disk";

    // The first element is gone by now, so the picture has to be read again, and this time the
    // file cannot supply it.
    file->gone = true;
    BoundedImageOptions options;
    options.errorBuilder = [](QWidget* parent) { return new QLabel(QStringLiteral("nema slike"), parent); };
    BoundedImage damaged(MemoryDeckFile::whole(file), ImageFit::contain, options);
    // isReady() also turns true after a failure. It says that the attempt is over, and failed()
    // says how it ended.
    ASSERT_TRUE(pumpUntil([&] { return damaged.isReady(); }));
    EXPECT_TRUE(damaged.failed());
}

TEST_F(BoundedImageTest, UndecodableBytesShowTheCallersErrorDisplay) {
    BoundedImageOptions options;
    // The builder receives the parent and gives it to the label, which ties the label's life to
    // that widget.
    options.errorBuilder = [](QWidget* parent) { return new QLabel(QStringLiteral("nema slike"), parent); };
    BoundedImage image(SharedBytes(QByteArray("certainly not a picture")), ImageFit::cover, options);
    ASSERT_TRUE(pumpUntil([&] { return image.isReady(); }));
    EXPECT_TRUE(image.failed());
    auto* label = qobject_cast<QLabel*>(image.errorWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("nema slike"));
}

TEST_F(BoundedImageTest, CoverFillsTheBoxAndContainFitsInside) {
    auto win = window(400, 400);
    const QByteArray png = pictures::encoded(pictures::filled(200, 100, QColor(255, 0, 0)), "PNG");
    BoundedImageOptions box;
    box.width = 100;
    box.height = 100;
    auto* cover = new BoundedImage(SharedBytes(png), ImageFit::cover, box, win.get());
    auto* contain = new BoundedImage(SharedBytes(png), ImageFit::contain, box, win.get());
    // Moved aside so that the two boxes of 100 do not overlap.
    contain->move(150, 0);
    cover->show();
    contain->show();
    ASSERT_TRUE(pumpUntil([&] { return cover->isReady() && contain->isReady(); }));
    const QImage a = cover->grab().toImage(), b = contain->grab().toImage();
    EXPECT_EQ(countNear(a, a.rect(), Qt::red), 100 * 100);
    // Contain halves the 200 x 100 picture to 100 x 50, which leaves bands above and below. The
    // tolerance of 200 pixels allows for two blended rows at the edges.
    EXPECT_NEAR(countNear(b, b.rect(), Qt::red), 100 * 50, 200);
}

}  // namespace

namespace {

// The picture drawn straight onto a background the colour of its window, scaled smoothly into the
// box as the element draws it: what every paint must give, the first and any later.
QImage drawnDirectly(const QImage& picture, QSize box, ImageFit fit, qreal radius, QColor background) {
    QImage out(box, QImage::Format_ARGB32_Premultiplied);
    out.fill(background);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target = Assets::fitRect(picture.size(), QRectF(QPointF(), QSizeF(box)));
    QRectF part(QPointF(), QSizeF(picture.size()));
    if (fit == ImageFit::cover) {
        // The larger ratio fills the box, and what sticks out is cropped evenly. For 160 x 120 in
        // 333 x 261 the ratios are 2.08 and 2.175; at 2.175 the box shows 153.1 x 120 of the
        // picture, starting 3.4 from the left.
        const double scale = std::max(double(box.width()) / picture.width(), double(box.height()) / picture.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        part = QRectF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown.width(),
                      shown.height());
        target = QRectF(QPointF(), QSizeF(box));
    }
    if (radius <= 0) {
        p.drawImage(target, picture, part);
    } else {
        // A brush starts at the origin, so the picture has to be moved to the target. Qt applies
        // the step written last first: shift the part to the origin, scale it, then shift it to
        // the target.
        QTransform toTarget;
        toTarget.translate(target.x(), target.y());
        toTarget.scale(target.width() / part.width(), target.height() / part.height());
        toTarget.translate(-part.x(), -part.y());
        QBrush brush(picture);
        brush.setTransform(toTarget);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        // The corners are those of the target. With contain that is the picture's own rectangle,
        // not the box.
        p.drawRoundedRect(target, radius, radius);
    }
    return out;
}

// Pixels whose channels differ by more than one step: a copy of the drawing composited on the
// page may round an anti-aliased edge's blend by one step, a stale or moved drawing differs by far more.
int pixelsDiffering(const QImage& a, const QImage& b) {
    // A negative result cannot be mistaken for "no difference", so pictures of unequal size fail a
    // comparison with 0.
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // The four checks are joined into one truth value, so a pixel counts once however many
            // channels differ.
            differing += std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                         std::abs(qBlue(p) - qBlue(q)) > 1 || std::abs(qAlpha(p) - qAlpha(q)) > 1;
        }
    return differing;
}

TEST_F(BoundedImageTest, EveryPaintShowsTheSamePixelsAsADirectSmoothDrawingAtTheCurrentSize) {
    struct Case {
        const char* name;
        ImageFit fit;
        qreal radius;
    };
    const Case cases[] = {
        {"contain, square corners", ImageFit::contain, 0},
        {"contain, rounded corners", ImageFit::contain, 12},
        {"cover, rounded corners", ImageFit::cover, 9},
    };
    // A small picture scaled up by an uneven factor, so smoothing and the edges' coverage show.
    const QImage source = pictures::gradient(160, 120);
    const QColor background(30, 90, 200);
    for (const Case& c : cases) {
        auto win = window(700, 400);
        // The page has to paint its own colour, since the reference has that colour beside the
        // picture and beneath its rounded edges.
        win->setAutoFillBackground(true);
        QPalette palette = win->palette();
        palette.setColor(QPalette::Window, background);
        win->setPalette(palette);
        BoundedImageOptions options;
        options.cornerRadius = c.radius;
        auto* image = new BoundedImage(SharedBytes(pictures::encoded(source, "PNG")), c.fit, options, win.get());
        image->setGeometry(7, 5, 333, 261);
        image->show();
        ASSERT_TRUE(pumpUntil([&] { return image->isReady(); })) << c.name;
        // Grabs the window's part, not the element alone, so the page behind it is included as in
        // the reference.
        const auto shown = [&] { return win->grab(image->geometry()).toImage(); };
        const QImage first = shown();
        // The reference starts from the element's own decoded picture, so only the painting is
        // judged here, not the decoding.
        EXPECT_EQ(pixelsDiffering(first, drawnDirectly(image->image(), image->size(), c.fit, c.radius, background)), 0)
            << c.name;
        image->repaint();
        // Compared exactly, without the one-step tolerance: both pictures take the same way
        // through the window.
        EXPECT_EQ(shown(), first) << c.name << ": a repaint";
        // A new size is drawn for that size, not the old drawing moved or cut.
        image->setGeometry(7, 5, 251, 197);
        pumpEvents();
        EXPECT_EQ(pixelsDiffering(shown(), drawnDirectly(image->image(), image->size(), c.fit, c.radius, background)), 0)
            << c.name << ": after a resize";
    }
}

}  // namespace
