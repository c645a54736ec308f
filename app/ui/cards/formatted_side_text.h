#pragma once

#include "domain/bold_range.h"

#include <QList>
#include <QTextCharFormat>

class QTextCursor;

// A run of a side's text that is wholly inside or wholly outside every bold span (and the composing
// range): UTF-16 offsets, end exclusive.
struct SideTextPiece {
    int start = 0;
    int end = 0;
    bool bold = false;
    bool underline = false;
    bool operator==(const SideTextPiece&) const = default;
};

// The text cut at 0, its length, every span's ends and, when it is not collapsed, the composing
// range's ends; each piece bold when a span covers it, underlined when it lies in the composing
// range. An empty text gives no pieces. A composing range with a negative end is none.
QList<SideTextPiece> sideTextPieces(const QString& text, const BoldRanges& ranges, int composingStart = -1,
                                    int composingEnd = -1);

// Inserts the text at the cursor as those pieces, each in `style` with weight 700 or an underline
// added; pieces inherit everything else from `style`. Never parses markup.
void formattedSideText(QTextCursor& cursor, const QString& text, const BoldRanges& ranges, const QTextCharFormat& style,
                       int composingStart = -1, int composingEnd = -1);
