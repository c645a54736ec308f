#include "support/ui_test_support.h"

#include "ui/shell/assets.h"

#include <QPixmapCache>

namespace {

class IconPixmapsTest : public UiTest {};

// The colour of the icon's most opaque pixel.
QColor inkOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    int alpha = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                alpha = qAlpha(image.pixel(x, y));
                ink = QColor::fromRgba(image.pixel(x, y));
            }
    return ink;
}

// Pixmaps of icons are kept between paints and between icons of one text: each colour, size,
// scale and mode must still get its own.
TEST_F(IconPixmapsTest, EachColourSizeScaleAndModeGetsItsOwnPixmap) {
    QPixmapCache::clear();
    const QIcon red = Assets::icon(QStringLiteral("add"), QColor(Qt::red));
    const QIcon blue = Assets::icon(QStringLiteral("add"), QColor(Qt::blue));
    const QPixmap first = red.pixmap(QSize(24, 24));
    ASSERT_FALSE(first.isNull());
    // Asked again (as every paint does) and by another icon of the same text: the same picture.
    EXPECT_EQ(red.pixmap(QSize(24, 24)).toImage(), first.toImage());
    EXPECT_EQ(Assets::icon(QStringLiteral("add"), QColor(Qt::red)).pixmap(QSize(24, 24)).toImage(), first.toImage());

    EXPECT_EQ(inkOf(first).red(), 255);
    EXPECT_EQ(inkOf(blue.pixmap(QSize(24, 24))).blue(), 255);
    EXPECT_EQ(inkOf(blue.pixmap(QSize(24, 24))).red(), 0);

    EXPECT_EQ(red.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    const QPixmap sharp = red.pixmap(QSize(24, 24), 2.0);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
    EXPECT_GE(sharp.width(), 48);
    EXPECT_EQ(first.devicePixelRatio(), 1.0) << "the cached pixmap keeps the ratio it was asked for";

    const QPixmap disabled = red.pixmap(QSize(24, 24), QIcon::Disabled);
    EXPECT_LT(inkOf(disabled).alpha(), inkOf(first).alpha() - 100);
}

}  // namespace
