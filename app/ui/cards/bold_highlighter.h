#pragma once

#include "domain/bold_range.h"

#include <QTextCharFormat>

class QTextDocument;

// Shows a side's bold spans in an editable document without touching its text: the pieces of
// formattedSideText are laid over each block as display formats, so the cursor, the input method
// and the undo history stay as they are.
class BoldHighlighter {
public:
    explicit BoldHighlighter(QTextDocument* document) : document_(document) {}

    // Re-lays every block with the pieces of `text` (the document's text, UTF-16 offsets) and `ranges`.
    void apply(const QString& text, const BoldRanges& ranges);

private:
    QTextDocument* document_;
};
