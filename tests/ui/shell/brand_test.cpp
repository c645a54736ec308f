/*
 * Checks the branding widgets and their pictures against exact numbers: sizes worked out from the
 * window width, the scale of the name, colours counted in a grabbed image, and decoded pictures
 * compared pixel for pixel. The widgets are raw pointers with the test window as parent, so the
 * window frees them when the test ends. The prefetch test works on the application-wide
 * QPixmapCache and empties it between steps, because a leftover entry would let a later lookup
 * succeed without any decoding.
 */
#include "support/ui_test_support.h"

#include "ui/shell/app_navigation_icon.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/brand.h"
#include "ui/shell/launch_splash.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmapCache>

#include <cmath>

namespace {

class BrandTest : public UiTest {};

// The expected width is 0.6 of what remains after the sidebar and a margin, the height follows
// from the 680:490 picture shape, and the height stops at 322. At 1000 the sidebar takes 224, so
// 0.6 x (776 - 64) = 427.2 and 427.2 x 490 / 680 = 307.8. At 1280 the same sum gives 595.2, so the
// height limit decides and the width is 322 x 680 / 490 = 446.86.
TEST_F(BrandTest, PageMascotSizeFollowsTheWindowWidth) {
    struct Case {
        double window, width, height;
    };
    const Case cases[] = {
        {1280, 446.86, 322.0},  // the sidebar is taken off: 1056
        {800, 441.6, 318.2},    // limited by 0.6 x (W - 64)
        {500, 276.0, 198.9},    // narrow margin of 40
        {1000, 427.2, 307.8},   // the sidebar from exactly 1000
        {999, 446.86, 322.0},   // no sidebar just below it
    };
    for (const Case& c : cases) {
        const QSizeF s = pageMascotSize(c.window);
        EXPECT_NEAR(s.width(), c.width, 0.01) << c.window;
        // Looser than the width because the heights are listed with one decimal: 500 gives 276 x
        // 490 / 680 = 198.88, listed as 198.9.
        EXPECT_NEAR(s.height(), c.height, 0.06) << c.window;
    }
}

TEST_F(BrandTest, NameShrinksToFitButNeverGrows) {
    auto win = window(600, 100);
    auto* row = new QHBoxLayout(win.get());
    auto* brand = new Brand(false, win.get());
    row->addWidget(brand);
    // The stretch takes the spare width, so the brand is not pulled out to the full 600.
    row->addStretch(1);
    // Layouts are applied through posted events, so sizes are read only after those have run.
    QApplication::processEvents();
    // With room to spare the row is no wider than needed and the name is at its own size.
    EXPECT_EQ(brand->width(), brand->sizeHint().width());
    EXPECT_DOUBLE_EQ(brand->nameScale(), 1.0);

    brand->setFixedWidth(90);
    QApplication::processEvents();
    EXPECT_LT(brand->nameScale(), 1.0);
    // The name starts 42 px from the left, so a width of 90 leaves it 48; the 0.01 absorbs
    // floating-point rounding.
    EXPECT_LE(brand->nameWidth(), 90 - 42 + 0.01);
    // The text stays whole: a narrow brand scales its name down and does not cut it short.
    EXPECT_EQ(brand->name(), QStringLiteral("Veltrimo"));

    // A wider box than needed still draws the name at 23 px, not larger.
    brand->setFixedWidth(500);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(brand->nameScale(), 1.0);
}

TEST_F(BrandTest, NameIsWhiteOnDarkAndInTheTextColourOtherwise) {
    for (const bool onDark : {true, false}) {
        auto win = window(300, 60);
        win->setAutoFillBackground(true);
        QPalette p = win->palette();
        p.setColor(QPalette::Window, onDark ? QColor(0x08, 0x7C, 0xB8) : QColor(Qt::white));
        win->setPalette(p);
        auto* brand = new Brand(onDark, win.get());
        brand->move(0, 0);
        brand->resize(brand->sizeHint());
        brand->show();
        // Grabbed from the window and not from the brand, so the background colour set above lies
        // behind the name and white text can be told apart from it.
        const QImage shot = win->grab().toImage();
        // Starts at the name, so that pixels drawn to its left are not counted as text.
        const QRect nameArea(42, 0, brand->width() - 42, brand->height());
        const QColor expected = onDark ? QColor(Qt::white) : qApp->palette().color(QPalette::WindowText);
        EXPECT_GT(countNear(shot, nameArea, expected), 30) << onDark;
    }
}

TEST_F(BrandTest, PicturesExistUnderTheirAssetPaths) {
    for (int i = 0; i <= 4; ++i) {
        const QString asset = AppNavigationIcon::assetFor(i);
        EXPECT_TRUE(Assets::imageSize(asset).isValid()) << asset.toStdString();
    }
    // Index 5 has no picture of its own; an empty path is the right answer for it, and the icon
    // draws dots instead.
    EXPECT_TRUE(AppNavigationIcon::assetFor(5).isEmpty());
    for (int i = 1; i <= 14; ++i) {
        const QString asset = QStringLiteral("assets/images/Axol %1.png").arg(i);
        const QSize size = Assets::imageSize(asset);
        // Must stop here on a missing picture, since the ratio below divides by the height.
        ASSERT_TRUE(size.isValid()) << asset.toStdString();
        EXPECT_NEAR(double(size.width()) / size.height(), 680.0 / 490.0, 0.01) << asset.toStdString();
    }
    EXPECT_TRUE(Assets::imageSize(QStringLiteral("assets/images/launch_logo.png")).isValid());
    EXPECT_TRUE(Assets::imageSize(QStringLiteral("assets/images/logo_clean.png")).isValid());
}

// What fitted() gives with nothing prefetched or cached: the picture decoded there and then.
QImage decodedAtOnce(const Assets::Picture& picture, qreal dpr) {
    // Emptied before, so that no cached copy is returned, and again after, so that the caller's
    // prefetch starts with nothing stored.
    QPixmapCache::clear();
    const QImage image = Assets::fitted(picture.asset, picture.size, dpr).toImage();
    QPixmapCache::clear();
    return image;
}

bool cached(const Assets::Picture& picture, const QImage& image) {
    QPixmap found;
    // The key has to match the stored one character for character. Width and height are taken from
    // the decoded image, so they are device pixels that already include the pixel ratio.
    return QPixmapCache::find(QStringLiteral("skrib-asset:%1:%2x%3").arg(picture.asset).arg(image.width()).arg(image.height()),
                              &found);
}

TEST_F(BrandTest, PrefetchedPicturesAreTheOnesDecodedAtOnce) {
    const QList<Assets::Picture> pictures{{AppNavigationIcon::assetFor(0), QSize(28, 28)},
                                          {QStringLiteral("assets/images/logo_clean.png"), QSize(34, 38)},
                                          {AppNavigationIcon::assetFor(4), QSize(28, 28)}};
    for (const qreal dpr : {1.0, 2.0}) {
        QList<QImage> expected;
        for (const Assets::Picture& picture : pictures) {
            expected << decodedAtOnce(picture, dpr);
            ASSERT_FALSE(expected.last().isNull()) << picture.asset.toStdString();
        }

        // Painted before the worker is done: each waits for its own picture of the batch.
        Assets::prefetch(pictures, dpr);
        // Goes backwards, so the first request is for the last picture of the batch and cannot be
        // met by waiting for the first one alone.
        for (qsizetype i = pictures.size() - 1; i >= 0; --i)
            EXPECT_EQ(Assets::fitted(pictures[i].asset, pictures[i].size, dpr).toImage(), expected[i]) << i << " @" << dpr;
        // Without this the second half would find the entries of the first and prove nothing about
        // the worker.
        QPixmapCache::clear();

        // Painted after the worker's pictures reached the cache.
        Assets::prefetch(pictures, dpr);
        // Comparing before every key is present could again measure the waiting path tested above.
        ASSERT_TRUE(pumpUntil([&] {
            for (qsizetype i = 0; i < pictures.size(); ++i)
                if (!cached(pictures[i], expected[i])) return false;
            return true;
        }));
        for (qsizetype i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(Assets::fitted(pictures[i].asset, pictures[i].size, dpr).toImage(), expected[i]) << i << " @" << dpr;
        QPixmapCache::clear();
    }
}

TEST_F(BrandTest, MoreDestinationShowsThreeDotsInTheTextColour) {
    auto win = window(100, 100);
    auto* icon = new AppNavigationIcon(5, win.get());
    QPalette p = icon->palette();
    // Pure red is absent from picture 0, so one count tells both states apart: over 20 pixels for
    // the dots, none for the picture.
    p.setColor(QPalette::WindowText, QColor(Qt::red));
    icon->setPalette(p);
    icon->show();
    const QImage shot = icon->grab().toImage();
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_GT(countNear(shot, shot.rect(), QColor(Qt::red)), 20);

    // The same widget switched to a destination picture shows the picture, not the dots.
    icon->setIndex(0);
    EXPECT_EQ(countNear(icon->grab().toImage(), shot.rect(), QColor(Qt::red)), 0);
}

TEST_F(BrandTest, LaunchSplashCentresItsLogoOnLightBlue) {
    auto win = window(800, 600);
    auto* splash = new LaunchSplash(win.get());
    splash->resize(win->size());
    splash->show();
    const QImage shot = splash->grab().toImage();
    // The value reads alpha, red, green, blue. A pixel this near the corner is clear of the logo,
    // which is at most 288 px wide and centred.
    EXPECT_EQ(shot.pixel(2, 2), 0xFF71CBFFu);
    const QRect logo = splash->logoRect();
    EXPECT_LE(logo.width(), 288);
    EXPECT_LE(logo.height(), 288);
    // QRect::center() rounds down for even sizes: a logo 288 wide would span 256 to 543 and report
    // 399, hence the tolerance of 1.
    EXPECT_NEAR(logo.center().x(), 400, 1);
    EXPECT_NEAR(logo.center().y(), 300, 1);
    EXPECT_EQ(splash->accessibleName(), QStringLiteral("Veltrimo se pokreću"));
}

TEST_F(BrandTest, MascotSitsAtItsAlignmentAndLetsClicksThrough) {
    auto win = window(800, 400);
    int clicks = 0;
    auto* beneath = new QPushButton(QStringLiteral("Ispod"), win.get());
    beneath->setGeometry(0, 0, 800, 300);
    beneath->show();
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicks; });
    auto* mascot = new AxolMascot(QStringLiteral("assets/images/Axol 3.png"), 200, Qt::AlignBottom | Qt::AlignRight,
                                  win.get());
    mascot->setGeometry(0, 0, 800, 200);
    mascot->show();
    const QRectF r = mascot->pictureRect();
    EXPECT_NEAR(r.right(), 800, 0.5);
    EXPECT_NEAR(r.height(), 200, 0.5);
    // 200 x 680 / 490 is about 277.6, so the picture spans roughly x 522 to 800 and the point
    // clicked below, (700, 100), lies on it.
    EXPECT_NEAR(r.width(), 200 * 680.0 / 490.0, 2);
    // childAt() skips widgets that are transparent to the mouse. This is the real proof, because
    // QTest::mouseClick delivers straight to the widget it is given, whatever covers it.
    ASSERT_EQ(win->childAt(700, 100), beneath);
    QTest::mouseClick(beneath, Qt::LeftButton, {}, QPoint(700, 100));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
