#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QFrame;
class QPushButton;
class QWidget;

// The application's one light look: Fusion with our palette and one style sheet made from the colour
// scheme below, so that neither a dark desktop palette nor a desktop style can reach the screens.
//
// Widgets pick up the component settings through properties:
//   QPushButton "variant": "filled", "outlined" or "text" (see the button helpers);
//   QFrame "card": true (flat white card, 20 px corners, 1 px border);
//   QWidget "role": "appBar" or "navigationBar" (surface background).
class Theme {
public:
    // The colour scheme: generated tones of the seed colour, with the brand's own entries.
    struct Scheme {
        QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
        QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
        QColor surface, onSurface, onSurfaceVariant, surfaceContainerHighest;
        QColor outline, outlineVariant, surfaceTint;
        QColor inverseSurface, onInverseSurface, inversePrimary;
        QColor error, onError;
        QColor background;  // page background
        QColor cardBorder;
        QColor progressTrack;
    };

    enum class TextStyle {
        HeadlineSmall,  // 24 px
        TitleLarge,     // 22 px, the "large title" of headings and dialogs
        TitleMedium,    // 16 px, weight 500
        TitleSmall,     // 14 px, weight 500
        BodyLarge,      // 16 px
        BodyMedium,     // 14 px, the default text
        BodySmall,      // 12 px
        LabelLarge,     // 14 px, weight 500 (buttons)
        LabelMedium,    // 12 px, weight 500
    };

    static constexpr QRgb seed = 0xFF087CB8;

    static const Scheme& scheme();

    // A colour of the seed's hue at a given tone (0 black .. 100 white) and chroma.
    static QColor tone(double chroma, double tone);

    // Fonts are in logical pixels, multiplied by the platform's text scaling.
    static QFont font(TextStyle style, double textScale = 1.0);
    static QFont font(double pixelSize, int weight, double textScale = 1.0);

    static QPalette palette();
    static QString styleSheet(double textScale = 1.0);

    // Fusion, the palette, the default font and the style sheet for the whole application.
    static void apply(QApplication& app);
    static void apply(QApplication& app, double textScale);

    static QPushButton* filledButton(const QString& text, QWidget* parent = nullptr);
    static QPushButton* outlinedButton(const QString& text, QWidget* parent = nullptr);
    static QPushButton* textButton(const QString& text, QWidget* parent = nullptr);
    // Gives a button made elsewhere (a subclass) the look of one of the three above: "filled",
    // "outlined" or "text".
    static QPushButton* styleButton(QPushButton* button, const char* variant);
    static void makeCard(QFrame* frame);
};
