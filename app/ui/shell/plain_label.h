#pragma once

#include "base/breakable_text.h"
#include "ui/shell/theme.h"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Labels for text shown as it is, never read as markup: names, titles, paths, messages.

enum class LabelLines { one, wrapped };

// In the font the label inherits from its parent; one line unless `lines` says otherwise. A wrapped
// label breaks overlong words (breakableText).
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr, LabelLines lines = LabelLines::one);
// Wrapped to its width, in the theme's `style` or in `font`.
QLabel* plainLabel(const QString& text, QWidget* parent, Theme::TextStyle style);
QLabel* plainLabel(const QString& text, QWidget* parent, const QFont& font);
