/*
 * Checks reading a picture's size and decoding it to a bound or an exact size, from encoded bytes
 * built in memory. The pictures pass through Qt's encoders first, so sizes are compared and pixels
 * are not, which lets one table serve lossy formats too. Bytes that are no picture must come back
 * as an empty result instead of an error.
 */
#include "data/images/image_reading.h"
#include "support/picture_builder.h"
#include "support/qt_printers.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace {

using namespace pictures;

TEST(ImageReading, BoundedDecodeFitsTheSquareAndNeverEnlarges) {
    struct Case {
        QSize stored;
        int bound;
        QSize shown;
    };
    const Case cases[] = {
        {{2000, 1500}, 600, {600, 450}},
        {{2000, 1500}, 90, {90, 68}},  // 67.5 rounds up
        {{500, 1500}, 600, {200, 600}},
        {{300, 200}, 600, {300, 200}},
        {{3000, 1}, 600, {600, 1}},  // held at one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.width());
        for (const char* format : {"PNG", "JPEG", "WEBP"}) {
            SCOPED_TRACE(format);
            const QImage image = decodeImageBounded(encoded(gradient(c.stored.width(), c.stored.height()), format), c.bound);
            EXPECT_EQ(image.size(), c.shown);
        }
    }
}

TEST(ImageReading, OrientationSwapsTheShownSize) {
    const QByteArray jpeg = encoded(gradient(400, 100), "JPEG");
    EXPECT_EQ(readImageSize(jpeg), QSize(400, 100));
    const QByteArray turned = withExifOrientation(jpeg, 8);
    EXPECT_EQ(readImageSize(turned), QSize(100, 400));
    // The bound applies to the turned size: 100 × 400 is halved to 50 × 200 because its height is
    // the longer side.
    EXPECT_EQ(decodeImageBounded(turned, 200).size(), QSize(50, 200));
    EXPECT_EQ(decodeImageAtSize(turned, QSize(30, 120)).size(), QSize(30, 120));
}

TEST(ImageReading, AllowsPicturesBeyondQtsDefaultAllocationLimit) {
    // 9000 × 6000 RGB32 needs 216 MB, more than the default 128 MB.
    const QByteArray jpeg = encoded(filled(9000, 6000, Qt::darkGreen), "JPEG", 50);
    EXPECT_EQ(decodeImageAtSize(jpeg, QSize(9000, 6000)).size(), QSize(9000, 6000));
    EXPECT_GE(QImageReader::allocationLimit(), 1024);
}

TEST(ImageReading, NonPicturesGiveNothing) {
    EXPECT_FALSE(readImageSize("kein Bild"));
    EXPECT_TRUE(decodeImageBounded("kein Bild", 100).isNull());
    // The bytes are a valid PNG here; the zero width alone makes the result null.
    EXPECT_TRUE(decodeImageAtSize(encoded(gradient(10, 10), "PNG"), QSize(0, 5)).isNull());
}

}  // namespace
