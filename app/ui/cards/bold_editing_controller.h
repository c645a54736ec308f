#pragma once

#include "domain/skrib_document.h"

#include <QPointer>
#include <QTextDocument>

#include <functional>
#include <memory>

class BoldHighlighter;

// Keeps a side's text and bold spans in step with every edit of its document, and hands both to
// `onChanged` after each change; the side it was made from is read once and never written. An
// edit is located by the common
// beginning and end of the old and new text (rebaseBoldRanges), never by where the toolkit says
// the change was, so typing the same letter before or after its twin gives the same spans.
class BoldEditingController {
public:
    inline static constexpr int maxLength = 20'000;

    explicit BoldEditingController(const CardSide& side);
    ~BoldEditingController();
    BoldEditingController(const BoldEditingController&) = delete;
    BoldEditingController& operator=(const BoldEditingController&) = delete;

    QTextDocument* document() const { return document_.get(); }
    // The document's text as the side holds it once edited: no-break spaces and line separators
    // kept, every line break "\n". An unedited side keeps its stored text as it was.
    QString text() const;

    // Sets the text as an edit (the spans are rebased like any other).
    void setText(const QString& text);
    // Bold on or off for [start, end) in either order; nothing when collapsed or negative.
    void toggleBold(int start, int end);

    // The spans on text().
    const BoldRanges& boldRanges() const { return ranges_; }

    // Called after each change of the side's text, and after a toggle, with the text and spans the
    // side now takes (the spans are offsets of that text, so the two go together).
    std::function<void(const QString& text, const BoldRanges& ranges)> onChanged;

private:
    void documentChanged();
    void rehighlight();

    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<BoldHighlighter> highlighter_;
    QString text_;
    BoldRanges ranges_;  // the spans on text_
    bool trimming_ = false;
};
