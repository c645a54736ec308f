#pragma once

#include <QRectF>
#include <QString>

// How the deck browser shows its decks, and in which order.
enum class DeckViewMode { standard, compact, details };
enum class DeckSort { created, name, size };

// "_DeckViewMode.standard", "_DeckSort.size": for diagnostics only.
QString diagnosticName(DeckViewMode mode);
QString diagnosticName(DeckSort sort);

// The numbers of the deck browser's fixed-height viewport: columns and card heights by mode and
// width, at most two visible rows, 12 px between cards and 8 px kept free on the right for the
// scrollbar. Widths too small for the gaps give zero-wide cards, never negative ones.
namespace deck_grid {

inline constexpr double gap = 12;
inline constexpr double scrollbarGutter = 8;
// Segment labels show from this browser width on; narrower, icons alone.
inline constexpr double labelledSegmentsWidth = 620;

// A details card narrower than this puts its buttons on a row of their own.
inline constexpr double narrowDetailsWidth = 560;

// Large text: the platform's text scaling draws a 16-pixel font more than 22 pixels tall.
bool isLargeText(double textScale);

int columns(DeckViewMode mode, double width);
int cardHeight(DeckViewMode mode, bool largeText);
// The rows the viewport shows without scrolling: 1 to 2.
int visibleRows(int decks, int columns);
int totalRows(int decks, int columns);
double viewportHeight(DeckViewMode mode, int decks, double width, bool largeText);
double contentHeight(DeckViewMode mode, int decks, double width, bool largeText);
double cardWidth(double width, int columns);
// The box of the card at `index` in content coordinates.
QRectF cardRect(int index, DeckViewMode mode, double width, bool largeText);
// Whether a card built `builtWidth` wide looks the same at `width` once resized: a new width then
// only moves and resizes the cards, and builds none of them again.
bool sameCardLook(DeckViewMode mode, double builtWidth, double width);
// More decks than two full rows keep the scrollbar thumb always visible.
bool scrollbarAlwaysShown(int decks, int columns);

}  // namespace deck_grid
