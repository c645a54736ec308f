// The program's icon (window and desktop entry) is the brand mark the screens show.
#include "app_icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

QImage brandMark() {
    return QImage(QStringLiteral(SKRIB_TEST_DATA_DIR "/../../app/ui/assets/images/logo_clean.png"));
}

// The mark fitted whole and centred into a transparent square.
QImage expected(int edge) {
    const QImage mark = brandMark();
    const QSize fitted = mark.size().scaled(edge, edge, Qt::KeepAspectRatio);
    QImage square(edge, edge, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.drawImage(QPoint((edge - fitted.width()) / 2, (edge - fitted.height()) / 2),
                mark.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return square;
}

// The mean difference per channel, 0 to 255, of two pictures of one size.
double difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * x.width() * x.height());
}

TEST(ProgramIcon, TheWindowIconIsTheBrandMark) {
    ASSERT_FALSE(brandMark().isNull());
    const QIcon icon = app_icons::programIcon();
    for (int edge : {32, 64, 256}) {
        SCOPED_TRACE(edge);
        const QImage shown = icon.pixmap(edge, edge).toImage();
        ASSERT_EQ(shown.size(), QSize(edge, edge));
        EXPECT_LT(difference(shown, expected(edge)), 6.0);
    }
}

TEST(ProgramIcon, TheDesktopIconIsTheBrandMark) {
    QSvgRenderer renderer(app_icons::programSvg());
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(256, 256, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    renderer.render(&p);
    p.end();
    EXPECT_LT(difference(drawn, expected(256)), 6.0);
    // And no other picture: the empty square differs by far more.
    QImage empty(256, 256, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_GT(difference(empty, expected(256)), 20.0);
}

}  // namespace
