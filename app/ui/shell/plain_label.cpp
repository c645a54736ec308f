/*
 * Makes QLabels fixed to plain-text format; the font and theme-style overloads both go through the
 * first one with wrapping on, so breakableText and word wrap are applied together.
 */
#include "ui/shell/plain_label.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent, LabelLines lines) {
    const bool wrapped = lines == LabelLines::wrapped;
    auto* label = new QLabel(wrapped ? breakableText(text) : text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrapped);
    return label;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QFont& font) {
    QLabel* label = plainLabel(text, parent, LabelLines::wrapped);
    label->setFont(font);
    return label;
}

QLabel* plainLabel(const QString& text, QWidget* parent, Theme::TextStyle style) {
    return plainLabel(text, parent, Theme::font(style));
}
