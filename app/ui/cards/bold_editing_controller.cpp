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

// A stored text as the document gives it back, and where each of its offsets lands there. The
// document ends a block at "\r\n" (one break), at a lone "\r", at U+2029 and at its own frame marks
// U+FDD0 and U+FDD1; sideText turns every block end into "\n".
struct DocumentForm {
    QString text;
    QList<int> offsets;  // one entry per offset of the stored text, its end included
};

DocumentForm documentForm(const QString& stored) {
    DocumentForm form;
    form.text.reserve(stored.size());
    form.offsets.reserve(stored.size() + 1);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        form.offsets.append(int(form.text.size()));
        const char16_t c = stored[i].unicode();
        if (c == u'\r' && i + 1 < stored.size() && stored[i + 1] == QLatin1Char('\n')) continue;
        const bool endsBlock = c == u'\r' || c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1';
        form.text.append(endsBlock ? QChar(u'\n') : stored[i]);
    }
    form.offsets.append(int(form.text.size()));
    return form;
}

}  // namespace

BoldEditingController::BoldEditingController(const CardSide& side)
    : document_(std::make_unique<QTextDocument>()), highlighter_(std::make_unique<BoldHighlighter>(document_.get())) {
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_.get()));
    // The side keeps its stored text until it is edited; the spans are shown, and edited, on the
    // document's text.
    const DocumentForm form = documentForm(side.text);
    text_ = form.text;
    ranges_ = mapBoldRanges(side.boldRanges, form.offsets);
    document_->setPlainText(text_);
    document_->clearUndoRedoStacks();
    QObject::connect(document_.get(), &QTextDocument::contentsChanged, document_.get(), [this] { documentChanged(); });
    rehighlight();
}

BoldEditingController::~BoldEditingController() = default;

QString BoldEditingController::text() const { return text_; }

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
    ranges_ = rebaseBoldRanges(text_, now, ranges_);
    text_ = now;
    rehighlight();
    if (onChanged) onChanged(text_, ranges_);
}

void BoldEditingController::toggleBold(int start, int end) {
    if (start > end) std::swap(start, end);
    if (start < 0 || start == end) return;
    ranges_ = toggleBoldRanges(ranges_, start, end);
    rehighlight();
    if (onChanged) onChanged(text_, ranges_);
}

void BoldEditingController::rehighlight() { highlighter_->apply(text_, ranges_); }
