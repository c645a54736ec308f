/*
 * Derives the application's colours, fonts, palette and style sheet from one seed colour and a few
 * fixed ones. scheme() keeps the named colours, and tone() computes further ones in CIELAB at the
 * seed's hue. palette() and styleSheet() both draw on the scheme, so a colour changed there
 * reaches both. The sheet picks widgets by dynamic properties that styleButton() and makeCard()
 * set, so the property names and values must match its selectors. apply() puts style, palette,
 * base font and sheet on the application.
 */
#include "ui/shell/theme.h"

#include "ui/shell/focus_visibility.h"
#include "ui/shell/wheel_focus_guard.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace {

// CIELAB with the D65 white point: the tone of a colour is its L*, as in the tonal palettes the
// scheme is generated from.
struct Lab {
    // l runs from 0 for black to 100 for white. a and b are signed and both zero for grey; their
    // length is the chroma and their angle the hue.
    double l, a, b;
};

// Undoes the sRGB transfer curve for a channel from 0 to 1, as the matrices below need linear
// light: 0.5 becomes about 0.214.
double linearize(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The inverse of linearize(), turning 0.214 back into about 0.5. The two thresholds are the same
// point seen from either side: 0.04045 / 12.92 is about 0.0031308.
double delinearize(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

constexpr double whiteX = 0.95047, whiteY = 1.0, whiteZ = 1.08883;

// Goes from sRGB to linear light, then to XYZ relative to the white point, then to Lab. White has
// x, y and z near 1, which gives l = 100 and a and b near 0.
Lab toLab(QColor colour) {
    const double r = linearize(colour.redF()), g = linearize(colour.greenF()), b = linearize(colour.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / whiteX;
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / whiteY;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / whiteZ;
    // Near black a straight line replaces the cube root, whose slope grows without bound there.
    // For black f is 16/116, so l comes out as 0.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Returns false when the colour lies outside sRGB.
bool fromLab(const Lab& lab, QColor* out) {
    // Solves the last line of toLab() backwards: l gives fy, then a and b give the offsets to fx
    // and fz.
    const double fy = (lab.l + 16.0) / 116.0, fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    // The threshold is on the cube, since t here is a result of f and not a ratio to the white
    // point.
    auto finv = [](double t) { return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0; };
    const double x = finv(fx) * whiteX, y = finv(fy) * whiteY, z = finv(fz) * whiteZ;
    const double rgb[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                           0.0557 * x - 0.2040 * y + 1.0570 * z};
    double c[3];
    for (int i = 0; i < 3; ++i) {
        // The margin absorbs the rounding of the four-digit matrices: white comes back with green
        // at about 1.00008 and must still pass. A failing colour returns before out is written, so
        // the caller's earlier value survives; tone() relies on this.
        if (rgb[i] < -0.0005 || rgb[i] > 1.0005) return false;
        c[i] = std::clamp(delinearize(std::clamp(rgb[i], 0.0, 1.0)), 0.0, 1.0);
    }
    *out = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
    return true;
}

// The hue angle in radians, as the sine and cosine in tone() take it.
double seedHue() {
    const Lab lab = toLab(QColor::fromRgba(Theme::seed));
    return std::atan2(lab.b, lab.a);
}

// Runs while the static in scheme() is being initialised, so nothing called from here, tone()
// included, may call scheme().
Theme::Scheme makeScheme() {
    Theme::Scheme s;
    const QColor brand = QColor::fromRgba(Theme::seed);
    const QColor light = QColor::fromRgba(0xFF71CBFF);
    s.primary = s.secondary = s.outline = s.surfaceTint = s.inverseSurface = brand;
    s.onPrimary = s.onSecondary = Qt::white;
    s.primaryContainer = s.secondaryContainer = s.inversePrimary = light;
    s.onPrimaryContainer = s.onSecondaryContainer = brand;
    s.surface = Qt::white;
    s.onSurface = s.onSurfaceVariant = brand;
    // Entries the brand leaves to the generated scheme: neutral and neutral-variant tones.
    s.outlineVariant = Theme::tone(8, 80);
    s.onInverseSurface = Theme::tone(4, 95);
    s.surfaceContainerHighest = Theme::tone(4, 90);
    s.error = QColor::fromRgba(0xFFBA1A1A);
    s.onError = Qt::white;
    s.background = QColor::fromRgba(0xFFF4F7FC);
    s.cardBorder = QColor::fromRgba(0xFFE4EAF4);
    s.progressTrack = QColor::fromRgba(0xFFE2E9F4);
    return s;
}

// The hex form carries no alpha, so a translucent colour is written as rgba, with alpha as an
// integer from 0 to 255 and not as a fraction.
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// A colour at an opacity over white, as one opaque colour: borders drawn with it do not darken where
// their sides meet.
QColor opaqueMix(const QColor& c, double opacity) {
    // Each channel moves towards 255 as the opacity falls: 0 at opacity 0.12 becomes 224, while
    // 255 stays 255.
    auto mix = [opacity](int v) { return int(std::lround(v * opacity + 255 * (1.0 - opacity))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Rounds to whole pixels after scaling: 14 at scale 1.25 is 17.5 and gives 18px.
QString px(double value, double scale) { return QString::number(std::lround(value * scale)) + QStringLiteral("px"); }

}  // namespace

const Theme::Scheme& Theme::scheme() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Scheme s = makeScheme();
    return s;
}

// Gives the colour with the seed's hue, the lightness toneValue (0 to 100) and as much of the
// asked chroma as sRGB can show at that lightness.
QColor Theme::tone(double chroma, double toneValue) {
    const double hue = seedHue();
    QColor out;
    // Lower the chroma until the colour fits sRGB, keeping hue and tone.
    double lo = 0.0, hi = chroma;
    if (fromLab({toneValue, hi * std::cos(hue), hi * std::sin(hue)}, &out)) return out;
    // The grey of the same tone is the fallback, so out holds a colour even if no tried chroma
    // fits.
    fromLab({toneValue, 0.0, 0.0}, &out);
    // Bisection in which lo is a chroma that fits and hi one that does not. From 8 it tries 4,
    // then 6 if that fitted or 2 if not; 24 halvings leave a gap far below a visible step. out
    // keeps the last colour that fitted.
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2.0;
        QColor c;
        if (fromLab({toneValue, mid * std::cos(hue), mid * std::sin(hue)}, &c)) {
            lo = mid;
            out = c;
        } else {
            hi = mid;
        }
    }
    return out;
}

QFont Theme::font(double pixelSize, int weight, double textScale) {
    QFont f = QApplication::font();
    // QFont does not accept a pixel size below 1, so a tiny scale stops there. The family and
    // other traits come from the application's font.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize * textScale))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Sizes are in pixels before scaling. The switch has no default case, so a compiler can warn about
// a style without an entry; the return after it serves only values outside the enum.
QFont Theme::font(TextStyle style, double textScale) {
    switch (style) {
    case TextStyle::HeadlineSmall: return font(24, 400, textScale);
    case TextStyle::TitleLarge: return font(22, 400, textScale);
    case TextStyle::TitleMedium: return font(16, 500, textScale);
    case TextStyle::TitleSmall: return font(14, 500, textScale);
    case TextStyle::BodyLarge: return font(16, 400, textScale);
    case TextStyle::BodyMedium: return font(14, 400, textScale);
    case TextStyle::BodySmall: return font(12, 400, textScale);
    case TextStyle::LabelLarge: return font(14, 500, textScale);
    case TextStyle::LabelMedium: return font(12, 500, textScale);
    }
    return font(14, 400, textScale);
}

QPalette Theme::palette() {
    const Scheme& s = scheme();
    QPalette p;
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? disabledText : s.onSurface;
        // Every role of every group is set, so nothing of the desktop's palette is left to resolve.
        for (int r = 0; r < QPalette::NColorRoles; ++r) p.setColor(group, QPalette::ColorRole(r), s.surface);
        // The named roles overwrite the surface fill, so they have to come after it. A role
        // without a line of its own keeps the surface colour, and text drawn in it would vanish on
        // a surface.
        p.setColor(group, QPalette::Window, s.background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, s.surface);
        p.setColor(group, QPalette::AlternateBase, s.background);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, withAlpha(s.onSurfaceVariant, 0.6));
        p.setColor(group, QPalette::Button, s.surface);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : s.primary);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, s.background);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        p.setColor(group, QPalette::Dark, s.outlineVariant.darker(140));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
        p.setColor(group, QPalette::Highlight, disabled ? withAlpha(s.primary, 0.3) : s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.primary);
        p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
        p.setColor(group, QPalette::NoRole, s.surface);
    }
    return p;
}

namespace {
// The dark blue of the introduction's texts: it stands out on the primary blue, white and light blue.
constexpr QRgb focusRing = 0xFF17445B;
}  // namespace

// k scales the font sizes only; padding, borders, radii and minimum sizes stay in fixed pixels.
// The arguments of each arg() call fill the numbered places by position, so adding a colour means
// renumbering the template and the list together. With padding and border added, a filled button
// is at least 64 wide (24 + 2 × 20) and 52 high (24 + 2 × 14).
QString Theme::styleSheet(double k) {
    const Scheme& s = scheme();
    const QString primary = css(s.primary);
    const QString disabledFill = css(withAlpha(s.onSurface, 0.12));
    const QString disabledText = css(withAlpha(s.onSurface, 0.38));
    QString sheet;
    // Buttons keep a transparent 2 px border so that the keyboard focus ring does not move the text.
    // The ring shows only after a move by keyboard (FocusVisibility); on a filled button it is the dark
    // blue, as the light container colour vanishes on the blue fill and on the introduction's page;
    // min sizes are of the contents, so the padding and border are taken off buttons' overall minimum sizes.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"filled\"] { background: %1; color: %2; border: 2px solid transparent;"
                 " border-radius: 14px; padding: 12px 18px; min-width: 24px; min-height: %3; font-size: %4;"
                 " font-weight: 600; }"
                 "QPushButton[variant=\"filled\"]:hover { background: %5; }"
                 "QPushButton[variant=\"filled\"]:pressed { background: %6; }"
                 "QPushButton[variant=\"filled\"][focusVisible=\"true\"]:focus { border-color: %7; }"
                 "QPushButton[variant=\"filled\"]:disabled { background: %8; color: %9; }")
                 .arg(primary, css(s.onPrimary), px(24, 1.0), px(16, k), css(s.primary.lighter(112)),
                      css(s.primary.darker(112)), css(QColor::fromRgba(focusRing)), disabledFill, disabledText);
    // The visible border is 1 px here, so the focus rule thickens it to 2 and takes 1 off the
    // padding: 1 + 11 and 2 + 10 are both 12, 1 + 15 and 2 + 14 both 16, and the text stays put.
    // The minimum is 64 by 48 overall.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                 " border-radius: 14px; padding: 11px 15px; min-width: 32px; min-height: %3; font-size: %4;"
                 " font-weight: 500; }"
                 "QPushButton[variant=\"outlined\"]:hover { background: %5; }"
                 "QPushButton[variant=\"outlined\"]:pressed { background: %6; }"
                 "QPushButton[variant=\"outlined\"][focusVisible=\"true\"]:focus { border: 2px solid %2; padding: 10px "
                 "14px; }"
                 "QPushButton[variant=\"outlined\"]:disabled { color: %7; border-color: %8; }")
                 .arg(primary, css(s.outline), px(24, 1.0), px(14, k), css(withAlpha(s.primary, 0.08)),
                      css(withAlpha(s.primary, 0.14)), disabledText, css(opaqueMix(s.onSurface, 0.12)));
    // The padding is smaller here, so the minimum content width is larger to reach the same 64
    // overall (40 + 2 × 12); the height comes to 40 (24 + 2 × 8).
    sheet += QStringLiteral(
                 "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: 2px solid transparent;"
                 " border-radius: 14px; padding: 6px 10px; min-width: 40px; min-height: %2; font-size: %3;"
                 " font-weight: 500; }"
                 "QPushButton[variant=\"text\"]:hover { background: %4; }"
                 "QPushButton[variant=\"text\"]:pressed { background: %5; }"
                 "QPushButton[variant=\"text\"][focusVisible=\"true\"]:focus { border-color: %6; }"
                 "QPushButton[variant=\"text\"]:disabled { color: %7; }")
                 .arg(primary, px(24, 1.0), px(14, k), css(withAlpha(s.primary, 0.08)), css(withAlpha(s.primary, 0.14)),
                      css(opaqueMix(s.primary, 0.5)), disabledText);
    sheet += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 20px; }")
                 .arg(css(s.surface), css(s.cardBorder));
    sheet += QStringLiteral("QWidget[role=\"appBar\"], QWidget[role=\"navigationBar\"] { background: %1; color: %2; }")
                 .arg(css(s.surface), css(s.onSurface));
    sheet += QStringLiteral("QLabel[role=\"appBarTitle\"] { font-size: %1; font-weight: 700; color: %2; }")
                 .arg(px(22, k), css(s.onSurface));
    // The transparent text colour hides the percentage that a progress bar would otherwise draw
    // over its thin track.
    sheet +=
        QStringLiteral(
            "QProgressBar { background: %1; border: none; border-radius: 8px; min-height: 7px; color: transparent; }"
            "QProgressBar::chunk { background: %2; border-radius: 8px; }")
            .arg(css(s.progressTrack), primary);
    // As with the outlined button, focus trades padding for border: 1 + 8 equals 2 + 7 and 1 + 12
    // equals 2 + 11, so the typed text does not jump. A QTextEdit is styled only if its field
    // property is true.
    sheet +=
        QStringLiteral(
            "QLineEdit, QTextEdit[field=\"true\"], QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
            " border-radius: 14px; padding: 8px 12px; selection-background-color: %4; }"
            "QLineEdit:focus, QTextEdit[field=\"true\"]:focus, QPlainTextEdit:focus { border: 2px solid %4;"
            " padding: 7px 11px; }")
            .arg(css(s.surface), css(s.onSurface), css(s.outlineVariant), primary);
    // Thin scroll bars without arrows, as the pages' own scrolling is by wheel and drag.
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                 "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }"
                 "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
                 "QScrollBar::handle:hover { background: %2; }"
                 "QScrollBar::handle:vertical { min-height: 32px; }"
                 "QScrollBar::handle:horizontal { min-width: 32px; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                 .arg(css(withAlpha(s.primary, 0.35)), css(withAlpha(s.primary, 0.55)));
    sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }")
                 .arg(css(s.inverseSurface), css(s.onInverseSurface));
    return sheet;
}

void Theme::apply(QApplication& app) { apply(app, 1.0); }

void Theme::apply(QApplication& app, double textScale) {
    FocusVisibility::install(app);
    WheelFocusGuard::install(app);
    // Fusion draws its controls from the palette, so the colours set next take effect on any
    // desktop.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(palette());
    QFont base = app.font();
    // The size is set from 14 and not multiplied onto the current one, so applying a scale again
    // does not compound it: 1.25 gives 18 each time. Theme::font() starts from this application
    // font but sets its own size and weight.
    base.setPixelSize(std::max(1, int(std::lround(14 * textScale))));
    app.setFont(base);
    app.setStyleSheet(styleSheet(textScale));
}

// Style sheet rules are matched when a widget is polished, so the variant should be set before the
// button is first shown; changing it later needs the button to be polished again. Returns the same
// button, so the factories below can pass it straight on.
QPushButton* Theme::styleButton(QPushButton* button, const char* variant) {
    button->setProperty("variant", QString::fromLatin1(variant));
    // Enter presses the focused button; a button never becomes the page's default.
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Without a parent the caller owns the new button until a layout or another widget takes it; the
// same holds for the other two factories.
QPushButton* Theme::filledButton(const QString& text, QWidget* parent) {
    return styleButton(new QPushButton(text, parent), "filled");
}

QPushButton* Theme::outlinedButton(const QString& text, QWidget* parent) {
    return styleButton(new QPushButton(text, parent), "outlined");
}

QPushButton* Theme::textButton(const QString& text, QWidget* parent) {
    return styleButton(new QPushButton(text, parent), "text");
}

// The boolean property matches the sheet's card="true" selector. The frame's own shape is switched
// off so that only the sheet's rounded border is drawn.
void Theme::makeCard(QFrame* frame) {
    frame->setProperty("card", true);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAttribute(Qt::WA_StyledBackground, true);
}
