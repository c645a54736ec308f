/*
 * Checks the arithmetic and the refusals of cropping. A preview has its longer side at 2048 at
 * most, and a region given as fractions from 0 to 1 is cut out at the picture's own resolution.
 * Bad regions and unusable pictures end in a FormatError whose text is compared.
 */
#include "data/images/image_crop.h"
#include "domain/format_error.h"
#include "support/picture_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ImageCrop, PreviewSizes) {
    // The longer side sets the scale and the other is rounded: 3000 × 2048 / 4000 = 1536, and 1000
    // × 2048 / 3000 = 682.7 gives 683. For 30000 × 2 the height would be 0.14, so it is held at 1.
    EXPECT_EQ(image_crop::previewSize({4000, 3000}), QSize(2048, 1536));
    EXPECT_EQ(image_crop::previewSize({2048, 100}), QSize(2048, 100));
    EXPECT_EQ(image_crop::previewSize({1000, 3000}), QSize(683, 2048));
    EXPECT_EQ(image_crop::previewSize({30000, 2}), QSize(2048, 1));
}

TEST(ImageCrop, RenderedRegionHasTheRegionsSizeAtThePicturesResolution) {
    QImage picture(2048, 1536, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QImage left = pictures::decoded(image_crop::renderCrop(picture, QRectF(QPointF(0, 0), QPointF(0.5, 1))));
    EXPECT_EQ(left.size(), QSize(1024, 1536));
    // 0.0001 of 2048 is about 0.2 pixel, yet the crop keeps one pixel a side, since an image of
    // size zero cannot be encoded.
    const QImage tiny = pictures::decoded(image_crop::renderCrop(picture, QRectF(QPointF(0.3, 0.3), QPointF(0.3001, 0.3001))));
    EXPECT_EQ(tiny.size(), QSize(1, 1));
    EXPECT_EQ(image_crop::outputSize({2048, 1536}, QRectF(QPointF(0.25, 0.5), QPointF(0.75, 1))), QSize(1024, 768));
}

TEST(ImageCrop, InvalidRegionsAreRefused) {
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: an edge below 0, an edge above 1, no width, a negative width, and NaN, for which x
    // < 0 and x > 1 are both false, so such range tests alone would let it through.
    const QRectF regions[] = {
        QRectF(QPointF(-0.1, 0), QPointF(1, 1)), QRectF(QPointF(0, 0), QPointF(1.1, 1)),
        QRectF(QPointF(0.5, 0), QPointF(0.5, 1)), QRectF(QPointF(0.6, 0), QPointF(0.5, 1)),
        QRectF(QPointF(nan, 0), QPointF(1, 1)),
    };
    for (const QRectF& r : regions) {
        try {
            image_crop::renderCrop(picture, r);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Neispravno područje izrezivanja."));
        }
    }
}

TEST(ImageCrop, PreviewOfAnOrientedPhotoIsShownUpright) {
    // Orientation 6 is a quarter turn, so the sides swap; both are under 2048 and stay unscaled.
    const QByteArray jpeg = pictures::withExifOrientation(pictures::encoded(pictures::gradient(300, 100), "JPEG", 80), 6);
    EXPECT_EQ(image_crop::loadPreview(jpeg).size(), QSize(100, 300));
}

TEST(ImageCrop, TooManyPixelsAreRefused) {
    try {
        image_crop::loadPreview(pictures::pngHeaderOnly(8000, 7000));
        FAIL() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sliku nije moguće otvoriti. Odaberi drugu sliku."));
    }
}

}  // namespace
