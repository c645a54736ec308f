/*
 * Works out where decks go in a browser of a given width, as plain arithmetic without stored
 * state. Mode and width pick the column count, mode and text size the card height; row counts,
 * heights and card boxes follow from those. A caller has to pass the same mode, width and text
 * size throughout for the results to fit together.
 */
#include "ui/library/deck_grid.h"

#include <algorithm>

QString diagnosticName(DeckViewMode mode) {
    switch (mode) {
    case DeckViewMode::standard: return QStringLiteral("_DeckViewMode.standard");
    case DeckViewMode::compact: return QStringLiteral("_DeckViewMode.compact");
    case DeckViewMode::details: return QStringLiteral("_DeckViewMode.details");
    }
    return {};
}

QString diagnosticName(DeckSort sort) {
    switch (sort) {
    case DeckSort::created: return QStringLiteral("_DeckSort.created");
    case DeckSort::name: return QStringLiteral("_DeckSort.name");
    case DeckSort::size: return QStringLiteral("_DeckSort.size");
    }
    return {};
}

namespace deck_grid {

// The bound is exclusive: a scale of 1.375 gives exactly 22 and still counts as normal text.
bool isLargeText(double textScale) { return 16.0 * textScale > 22.0; }

// The width bounds are inclusive. The result is at least 1, which cardRect() relies on when it
// divides by it.
int columns(DeckViewMode mode, double width) {
    switch (mode) {
    case DeckViewMode::standard: return width >= 850 ? 3 : width >= 580 ? 2 : 1;
    case DeckViewMode::compact: return width >= 850 ? 4 : width >= 500 ? 3 : 2;
    case DeckViewMode::details: return 1;
    }
    return 1;
}

int cardHeight(DeckViewMode mode, bool largeText) {
    switch (mode) {
    case DeckViewMode::standard: return largeText ? 860 : 264;
    case DeckViewMode::compact: return largeText ? 285 : 174;
    case DeckViewMode::details: return largeText ? 245 : 154;
    }
    return 0;
}

int totalRows(int decks, int columns) {
    if (decks <= 0 || columns <= 0) return 0;
    // Rounds up: 7 decks in 3 columns give (7 + 2) / 3 = 3 rows.
    return (decks + columns - 1) / columns;
}

// The lower bound keeps one row of height for an empty browser.
int visibleRows(int decks, int columns) { return std::clamp(totalRows(decks, columns), 1, 2); }

double viewportHeight(DeckViewMode mode, int decks, double width, bool largeText) {
    // Five standard decks at width 900 with normal text make 2 rows: 2 * 264 + 12 = 540.
    const int rows = visibleRows(decks, columns(mode, width));
    return rows * cardHeight(mode, largeText) + (rows - 1) * gap;
}

double contentHeight(DeckViewMode mode, int decks, double width, bool largeText) {
    const int rows = std::max(1, totalRows(decks, columns(mode, width)));
    return rows * cardHeight(mode, largeText) + (rows - 1) * gap;
}

double cardWidth(double width, int columns) {
    if (columns <= 0) return 0;
    return std::max(0.0, (width - scrollbarGutter - (columns - 1) * gap) / columns);
}

QRectF cardRect(int index, DeckViewMode mode, double width, bool largeText) {
    const int c = columns(mode, width);
    const double w = cardWidth(width, c);
    const double h = cardHeight(mode, largeText);
    // Row by row from the left: index 4 in 3 columns lands in row 1, column 1.
    const int row = index / c;
    const int column = index % c;
    return QRectF(column * (w + gap), row * (h + gap), w, h);
}

bool sameCardLook(DeckViewMode mode, double builtWidth, double width) {
    if (mode != DeckViewMode::details) return true;
    // Only crossing the bound counts: going from 600 to 560 keeps the look, from 600 to 559
    // changes it.
    return (builtWidth < narrowDetailsWidth) == (width < narrowDetailsWidth);
}

bool scrollbarAlwaysShown(int decks, int columns) { return decks > 2 * columns; }

}  // namespace deck_grid
