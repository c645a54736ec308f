/*
 * Lays a side's bold and underline over the document's blocks as layout formats, walking blocks
 * and pieces forward together; this relies on the pieces coming in text order.
 */
#include "ui/cards/bold_highlighter.h"

#include "ui/cards/formatted_side_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

void BoldHighlighter::apply(const QString& text, const BoldRanges& ranges) {
    const QList<SideTextPiece> pieces = sideTextPieces(text, ranges);
    qsizetype next = 0;  // the first piece that may reach into the current block
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length() - 1;  // without the block separator
        QList<QTextLayout::FormatRange> formats;
        while (next < pieces.size() && pieces[next].end <= blockStart) ++next;
        // A piece may run past a block break, so next stays on it and the following block meets it
        // again.
        for (qsizetype i = next; i < pieces.size() && pieces[i].start < blockEnd; ++i) {
            const SideTextPiece& piece = pieces[i];
            if (!piece.bold && !piece.underline) continue;
            QTextLayout::FormatRange range;
            // Offsets become block-relative: with a block spanning 10 to 15, a piece 8 to 12 gives
            // start 0, length 2.
            range.start = std::max(piece.start, blockStart) - blockStart;
            range.length = std::min(piece.end, blockEnd) - blockStart - range.start;
            if (piece.bold) range.format.setFontWeight(700);
            if (piece.underline) range.format.setFontUnderline(true);
            // An empty block inside a bold piece yields length 0.
            if (range.length > 0) formats.append(range);
        }
        QTextLayout* layout = block.layout();
        if (layout->formats() != formats) {
            layout->setFormats(formats);
            // Setting formats alone does not lay the block out again; this does, for changed
            // blocks only.
            document_->markContentsDirty(blockStart, block.length());
        }
    }
}
