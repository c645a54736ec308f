#include "support/ui_test_support.h"

#include "ui/home/learning_hero.h"
#include "ui/shell/assets.h"

#include <QDir>
#include <QImageReader>
#include <QPixmapCache>

#include <cmath>

namespace {

class AssetCopiesTest : public UiTest {};

// The picture decoded whole and shrunk, as the screens showed it before the smaller copies.
QImage fromTheFullPicture(const QString& asset, QSize pixels) {
    QImageReader reader(QStringLiteral(":/") + asset);
    return reader.read().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The largest difference of one colour channel, averaged over the picture (0-255).
double meanChannelDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return sum / (x.width() * x.height());
}

TEST_F(AssetCopiesTest, EveryLargePictureHasItsHalfAndQuarterCopy) {
    const QStringList pictures = QDir(QStringLiteral(":/assets/images")).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_FALSE(pictures.isEmpty());
    int large = 0;
    for (const QString& name : pictures) {
        const QString asset = QStringLiteral("assets/images/") + name;
        const QSize full = Assets::imageSize(asset);
        ASSERT_TRUE(full.isValid()) << name.toStdString();
        if (std::min(full.width(), full.height()) < 256) continue;
        ++large;
        for (const int divisor : {2, 4}) {
            const QString copy = QLatin1String(divisor == 2 ? "assets/images/half/" : "assets/images/quarter/") + name;
            EXPECT_EQ(Assets::imageSize(copy), QSize(full.width() / divisor, full.height() / divisor)) << copy.toStdString();
        }
    }
    EXPECT_GE(large, 14) << "the mascots alone are 14 large pictures";
}

TEST_F(AssetCopiesTest, AFittedPictureLooksAsWhenShrunkFromTheFullOne) {
    // Sizes the smallest copies serve (the page mascot of a narrow and of a usual window) and one
    // only the full picture covers.
    const QString mascot = QStringLiteral("assets/images/Axol 5.png");
    for (const QSize size : {QSize(276, 199), QSize(447, 322), QSize(900, 649)}) {
        QPixmapCache::clear();
        const QImage shown = Assets::fitted(mascot, size, 1.0).toImage();
        ASSERT_FALSE(shown.isNull());
        const QImage expected = fromTheFullPicture(mascot, shown.size());
        // Rendered small, the outlines are anti-aliased a little differently from a shrunk large
        // picture (about 3 of 255 on average); another picture or a broken copy differs by tens.
        EXPECT_LT(meanChannelDifference(shown, expected), 6.0) << size.width() << "x" << size.height();
    }
}

TEST_F(AssetCopiesTest, AnImageAtAScaleIsTheSmallestCopyThatCoversIt) {
    const QString band = LearningHero::backgroundAsset;
    const QSize full = Assets::imageSize(band);
    ASSERT_TRUE(full.isValid());
    struct Case {
        double scale;
        QSize expected;
    };
    const Case cases[] = {
        {1.0, full},
        {0.6, full},
        {0.51, full / 2},  // a copy a few per cent short is stretched, not skipped
        {0.5, full / 2},
        {0.3, full / 2},
        {0.25, full / 4},
        {0.05, full / 4},
    };
    for (const Case& c : cases) EXPECT_EQ(Assets::image(band, c.scale).size(), c.expected) << c.scale;
}

}  // namespace
