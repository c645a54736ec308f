/*
 * Draws the logo at the left edge and the name in the space to its right. The ratio of free to
 * natural name width becomes the painter's scale, so sizeHint asks for room for the full name
 * while minimumSizeHint keeps only the logo and the gap.
 */
#include "ui/shell/brand.h"

#include "ui/shell/assets.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
const QString logoAsset = QStringLiteral("assets/images/logo_clean.png");
const QString productName = QStringLiteral("Veltrimo");
constexpr int logoWidth = 34, logoHeight = 38, gap = 8;
}  // namespace

Brand::Brand(bool onDark, QWidget* parent) : QWidget(parent), onDark_(onDark) {
    setAccessibleName(productName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

Assets::Picture Brand::logo() { return {logoAsset, QSize(logoWidth, logoHeight)}; }

QString Brand::name() const { return productName; }

QFont Brand::nameFont() const {
    QFont f = font();
    f.setPixelSize(namePixelSize);
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    return f;
}

double Brand::naturalNameWidth() const { return QFontMetricsF(nameFont()).horizontalAdvance(productName); }

QRectF Brand::nameArea() const {
    const double left = logoWidth + gap;
    return QRectF(left, 0, std::max(0.0, width() - left), height());
}

// With a natural width of 125 and a widget 142 wide, 100 remain after the logo and gap, so the
// scale is 0.8. A natural width of zero returns 1 and avoids the division.
double Brand::nameScale() const {
    const double natural = naturalNameWidth();
    if (natural <= 0) return 1.0;
    return std::min(1.0, nameArea().width() / natural);
}

double Brand::nameWidth() const { return naturalNameWidth() * nameScale(); }

QSize Brand::sizeHint() const {
    const QFontMetricsF fm(nameFont());
    return QSize(logoWidth + gap + int(std::ceil(naturalNameWidth())),
                 std::max(logoHeight, int(std::ceil(fm.height()))));
}

QSize Brand::minimumSizeHint() const { return QSize(logoWidth + gap, sizeHint().height()); }

void Brand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect logoBox(0, (height() - logoHeight) / 2, logoWidth, logoHeight);
    const QPixmap logo = Assets::fitted(logoAsset, logoBox.size(), devicePixelRatioF());
    const QRectF logoRect = Assets::fitRect(logo.deviceIndependentSize(), logoBox);
    p.drawPixmap(logoRect, logo, QRectF(logo.rect()));

    // Scaled as a whole, like a picture, so the name is never cut or wrapped.
    const QRectF area = nameArea();
    const double scale = nameScale();
    const QFontMetricsF fm(nameFont());
    p.setFont(nameFont());
    p.setPen(onDark_ ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    // The origin moves to the middle of the name area's left edge before scaling, so a shrunk name
    // keeps its left edge and its vertical centre.
    p.translate(area.left(), area.center().y());
    p.scale(scale, scale);
    // The baseline is set so that the text straddles the origin: with an ascent of 22 and a
    // descent of 6 it lies at 8, and the text spans -14 to 14.
    p.drawText(QPointF(0, (fm.ascent() - fm.descent()) / 2.0), productName);
}
