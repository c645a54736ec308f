#include "ui/cards/bold_editing_controller.h"

#include "domain/bold_ranges.h"
#include "ui/cards/bold_highlighter.h"

#include <QPlainTextDocumentLayout>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

// QTextDocument separates blocks with U+2029; everything else (U+00A0, U+2028) is the text itself.
QString sideText(const QTextDocument& document) {
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

}  // namespace

BoldEditingController::BoldEditingController(CardSide* side)
    : side_(side), document_(std::make_unique<QTextDocument>()),
      highlighter_(std::make_unique<BoldHighlighter>(document_.get())) {
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_.get()));
    document_->setPlainText(side_->text);
    document_->clearUndoRedoStacks();
    text_ = sideText(*document_);
    QObject::connect(document_.get(), &QTextDocument::contentsChanged, document_.get(), [this] { documentChanged(); });
    rehighlight();
}

BoldEditingController::~BoldEditingController() = default;

QString BoldEditingController::text() const {
    return text_;
}

void BoldEditingController::setText(const QString& text) {
    QTextCursor cursor(document_.get());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

void BoldEditingController::documentChanged() {
    if (trimming_) return;
    QString now = sideText(*document_);
    if (now.size() > maxLength) {
        // Input beyond the limit is cut off where it was inserted (the end of the new stretch),
        // never through a surrogate pair.
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(now.size(), text_.size());
        while (prefix < shorter && now[prefix] == text_[prefix]) ++prefix;
        qsizetype oldEnd = text_.size(), newEnd = now.size();
        while (oldEnd > prefix && newEnd > prefix && text_[oldEnd - 1] == now[newEnd - 1]) --oldEnd, --newEnd;
        const qsizetype excess = now.size() - maxLength;
        qsizetype cutFrom = std::max(prefix, newEnd - excess);
        if (cutFrom > 0 && now[cutFrom].isLowSurrogate() && now[cutFrom - 1].isHighSurrogate()) --cutFrom;
        const qsizetype cutTo = newEnd;
        trimming_ = true;
        QTextCursor cursor(document_.get());
        cursor.joinPreviousEditBlock();
        cursor.setPosition(int(cutFrom));
        cursor.setPosition(int(cutTo), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        trimming_ = false;
        now = sideText(*document_);
    }
    if (now == text_) return;
    side_->boldRanges = rebaseBoldRanges(text_, now, side_->boldRanges);
    side_->text = now;
    text_ = now;
    rehighlight();
    if (onChanged) onChanged();
}

void BoldEditingController::toggleBold(int start, int end) {
    if (start > end) std::swap(start, end);
    if (start < 0 || start == end) return;
    side_->boldRanges = toggleBoldRanges(side_->boldRanges, start, end);
    rehighlight();
    if (onChanged) onChanged();
}

void BoldEditingController::rehighlight() {
    highlighter_->apply(text_, side_->boldRanges);
}
