#pragma once

// The numbers of the home screen's dashboards: the hero band and how much of it shows at a scroll
// offset, the hero's start button, and the quick-action grid. `textPixels` is what the platform's
// text scaling makes of a 16-pixel font (16 at normal size). Widths too small give zero, never less.
namespace dashboard_layout {

inline constexpr double heroWideWidth = 600;
inline constexpr double quickGap = 12;

double heroHeight(double contentWidth, double textPixels);
// The top part of the hero left in view when the list is scrolled by `offset`.
double heroVisible(double heroHeight, double offset);
// The text column beside the hero's mascot.
double heroTextWidth(double innerWidth, double mascotWidth);
double heroButtonWidth(double textWidth);
bool heroButtonHasArrow(double buttonWidth);

int quickActionColumns(double width, double textPixels);
double quickActionWidth(double width, int columns);

// The compact knowledge chart of the continue and finished cards.
double knowledgeChartHeight(double textScale);

}  // namespace dashboard_layout
