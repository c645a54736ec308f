/*
 * Holds no state: callers pass in sizes and get back heights, widths and column counts.
 */
#include "ui/home/dashboard_layout.h"

#include <algorithm>

namespace dashboard_layout {

double heroHeight(double contentWidth, double textPixels) {
    // Text of 24 pixels gives k = 0.5, so 595 when wide and 790 when narrow. Below 16 or above 48
    // the height stays put.
    const double k = std::clamp(textPixels / 16.0 - 1.0, 0.0, 2.0);
    return contentWidth >= heroWideWidth ? 450 + 290 * k : 420 + 740 * k;
}

double heroVisible(double heroHeight, double offset) {
    // A negative offset counts as 0.
    return std::clamp(heroHeight - std::max(0.0, offset), 0.0, std::max(0.0, heroHeight));
}

double heroTextWidth(double innerWidth, double mascotWidth) { return std::max(0.0, innerWidth - 16 - mascotWidth); }

double heroButtonWidth(double textWidth) { return std::max(0.0, std::min(textWidth, 230.0)); }

bool heroButtonHasArrow(double buttonWidth) { return buttonWidth >= 160; }

int quickActionColumns(double width, double textPixels) {
    if (textPixels > 22 || width < 340) return 1;
    return width >= 850 ? 4 : 2;
}

double quickActionWidth(double width, int columns) {
    // Keeps the division valid; 400 wide in 2 columns gives 194 each.
    columns = std::max(1, columns);
    return std::max(0.0, (width - (columns - 1) * quickGap) / columns);
}

double knowledgeChartHeight(double textScale) { return 5 * (12 * textScale) + 64; }

}  // namespace dashboard_layout
