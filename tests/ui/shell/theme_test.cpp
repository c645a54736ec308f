/*
 * Checks the application theme by its visible results: the palette on qApp, the colour scheme, the
 * sizes of three kinds of button and the pixel sizes of fonts. The first test plants a dark
 * palette and applies the theme over it. The others never call Theme::apply themselves and read
 * what is already in place or what the theme's factory functions return.
 */
#include "support/ui_test_support.h"

#include "ui/shell/theme.h"

#include <QFrame>
#include <QPalette>
#include <QStyle>

namespace {

class ThemeTest : public UiTest {};

TEST_F(ThemeTest, OverridesEveryPaletteRoleSoNoDesktopColourRemains) {
    // Start from a dark palette, as a dark desktop would hand the application.
    QPalette dark;
    // One recognisable grey goes into all groups and roles, so a role the theme leaves out can be
    // told apart afterwards.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            dark.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(0x20, 0x20, 0x20));
    qApp->setPalette(dark);
    Theme::apply(*qApp);

    const QPalette p = qApp->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            // Every role is our own, so a later desktop palette change resolves nothing from the desktop.
            EXPECT_TRUE(p.isBrushSet(group, role)) << "group " << g << " role " << r;
            // A leftover planted brush would also count as set, so the colour has to be compared
            // as well.
            EXPECT_NE(p.color(group, role), QColor(0x20, 0x20, 0x20)) << "group " << g << " role " << r;
        }
    }
}

TEST_F(ThemeTest, PaletteCarriesTheLightScheme) {
    const QPalette p = qApp->palette();
    struct Case {
        QPalette::ColorRole role;
        QRgb expected;
    };
    // QRgb is laid out as 0xAARRGGBB, so the leading FF demands full opacity: 0xFF087CB8 is red
    // 0x08, green 0x7C, blue 0xB8.
    const Case cases[] = {
        {QPalette::Window, 0xFFF4F7FC},    {QPalette::Base, 0xFFFFFFFF},     {QPalette::WindowText, 0xFF087CB8},
        {QPalette::Text, 0xFF087CB8},      {QPalette::Highlight, 0xFF087CB8}, {QPalette::HighlightedText, 0xFFFFFFFF},
        {QPalette::ToolTipBase, 0xFF087CB8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.color(QPalette::Active, c.role).rgba(), c.expected) << "role " << int(c.role);
    // Generated neutral tones stay light and keep the seed's blue cast.
    const QColor outlineVariant = Theme::scheme().outlineVariant;
    EXPECT_GT(outlineVariant.lightnessF(), 0.7);
    EXPECT_GT(outlineVariant.blue(), outlineVariant.red());
}

TEST_F(ThemeTest, ButtonsKeepTheirMinimumSizes) {
    auto win = window();
    struct Case {
        QPushButton* button;
        int minWidth, minHeight;
    };
    const Case cases[] = {
        {Theme::filledButton(QStringLiteral("Da"), win.get()), 64, 52},
        {Theme::outlinedButton(QStringLiteral("Da"), win.get()), 64, 48},
        {Theme::textButton(QStringLiteral("Da"), win.get()), 64, 40},
    };
    for (const Case& c : cases) {
        c.button->show();
        c.button->adjustSize();
        // The width is a lower bound, as a label may need more room, while the height must match
        // exactly.
        EXPECT_GE(c.button->width(), c.minWidth) << c.button->property("variant").toString().toStdString();
        EXPECT_EQ(c.button->height(), c.minHeight) << c.button->property("variant").toString().toStdString();
    }
    // Focus must not change a button's size (the focus ring replaces a transparent border).
    auto* filled = cases[0].button;
    const QSize before = filled->size();
    filled->setFocus();
    // Adjusting again after the focus change brings out a size hint that depends on the focus.
    filled->adjustSize();
    EXPECT_EQ(filled->size(), before);
}

TEST_F(ThemeTest, FontsScaleWithTheTextScaling) {
    EXPECT_EQ(Theme::font(Theme::TextStyle::TitleLarge).pixelSize(), 22);
    // The factor multiplies the pixel size: 22 * 2.0 = 44, and below 28 * 1.5 = 42.
    EXPECT_EQ(Theme::font(Theme::TextStyle::TitleLarge, 2.0).pixelSize(), 44);
    EXPECT_EQ(Theme::font(28, 800, 1.5).pixelSize(), 42);
    EXPECT_EQ(Theme::font(28, 800).weight(), QFont::ExtraBold);
}

}  // namespace
