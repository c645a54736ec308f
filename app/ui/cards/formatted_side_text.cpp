/*
 * Cuts a text into runs of uniform formatting and inserts them at a cursor one after another. The
 * cut points go into a sorted set, so overlapping or repeated spans need no merging, and
 * neighbouring cuts become the pieces.
 */
#include "ui/cards/formatted_side_text.h"

#include <QTextCursor>

#include <algorithm>
#include <set>

QList<SideTextPiece> sideTextPieces(const QString& text, const BoldRanges& ranges, int composingStart,
                                    int composingEnd) {
    const int length = int(text.size());
    if (length == 0) return {};
    auto clampCut = [length](int offset) { return std::clamp(offset, 0, length); };
    std::set<int> cuts{0, length};
    for (const BoldRange& r : ranges) {
        cuts.insert(clampCut(r.start));
        cuts.insert(clampCut(r.end));
    }
    const bool composing = composingStart >= 0 && composingEnd >= 0;
    if (composing && composingStart != composingEnd) {
        cuts.insert(clampCut(composingStart));
        cuts.insert(clampCut(composingEnd));
    }
    QList<SideTextPiece> pieces;
    // Length 10 with bold 2–5 and composing 4–8 gives cuts 0, 2, 4, 5, 8, 10, so five pieces, with
    // 4–5 both bold and underlined.
    for (auto it = cuts.begin(), next = std::next(it); next != cuts.end(); ++it, ++next) {
        SideTextPiece piece{*it, *next, false, false};
        piece.bold = std::any_of(ranges.begin(), ranges.end(),
                                 [&](const BoldRange& r) { return r.start <= piece.start && r.end >= piece.end; });
        // With the composing ends equal or reversed, no piece can meet both bounds, because a
        // piece is never empty.
        piece.underline = composing && piece.start >= composingStart && piece.end <= composingEnd;
        pieces.append(piece);
    }
    return pieces;
}

void formattedSideText(QTextCursor& cursor, const QString& text, const BoldRanges& ranges, const QTextCharFormat& style,
                       int composingStart, int composingEnd) {
    for (const SideTextPiece& piece : sideTextPieces(text, ranges, composingStart, composingEnd)) {
        QTextCharFormat format = style;
        if (piece.bold) format.setFontWeight(700);
        if (piece.underline) format.setFontUnderline(true);
        cursor.insertText(text.mid(piece.start, piece.end - piece.start), format);
    }
}
