#include "ui/cards/bold_side_field.h"

#include "ui/cards/bold_editing_controller.h"
#include "ui/media/media_icons.h"
#include "ui/shell/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Plain text only: pasted and dropped text arrives without formatting of its own.
class SideTextEditor : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override {
        if (source->hasText()) textCursor().insertText(source->text());
    }
};

// Keeps the field whole lines high: three at least, more as the text grows (wrapped lines too),
// up to maxLines, past which the text scrolls inside it. The style's border and padding are known
// only once the field has laid out its viewport, so the height follows the viewport's.
class SideFieldLines : public QObject {
public:
    static constexpr int minLines = 3;
    static constexpr int maxLines = 10;

    explicit SideFieldLines(QPlainTextEdit* field) : QObject(field), field_(field) {
        field->viewport()->installEventFilter(this);
        connect(field->document(), &QTextDocument::contentsChanged, this, &SideFieldLines::fit, Qt::QueuedConnection);
    }

    void fit() {
        const int chrome = field_->height() - field_->viewport()->height();
        // The lines of text as the field wraps them, counted up to one past the most shown, and
        // the height the field gives one of them.
        const QTextDocument* document = field_->document();
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        int lines = 0;
        double lineHeight = QFontMetricsF(field_->font()).lineSpacing();
        for (QTextBlock block = document->begin(); block.isValid() && lines <= maxLines; block = block.next()) {
            layout->blockBoundingRect(block);  // lays the block out at the field's width
            const QTextLayout* text = block.layout();
            if (lines == 0 && text->lineCount() > 0) lineHeight = text->lineAt(0).height();
            lines += std::max(1, text->lineCount());
        }
        lines = std::clamp(lines, minLines, maxLines);
        // The field counts a line as shown only when one more pixel fits below the text's margin.
        const int text = int(std::ceil(lines * lineHeight)) + 2 * int(std::ceil(document->documentMargin())) + 1;
        if (field_->height() != text + chrome) field_->setFixedHeight(text + chrome);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) fit();
        return false;
    }

private:
    QPlainTextEdit* field_;
};

}  // namespace

BoldSideField::BoldSideField(const CardSide& side, const QString& label, bool enabled, OnChanged onChanged,
                             QWidget* parent)
    : BoldSideField(std::make_unique<BoldEditingController>(side), side, label, enabled, std::move(onChanged), parent) {
}

BoldSideField::BoldSideField(std::unique_ptr<BoldEditingController> controller, const CardSide& side,
                             const QString& label, bool enabled, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), onChanged_(std::move(onChanged)), enabled_(enabled) {
    setObjectName(QStringLiteral("bold-side-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    bold_ = new QToolButton(this);
    bold_->setObjectName(QStringLiteral("bold-button"));
    bold_->setIcon(media_icons::bold(Theme::scheme().onSurface));
    bold_->setToolTip(QStringLiteral("Podebljaj odabrani tekst"));
    bold_->setAccessibleName(QStringLiteral("Podebljaj odabrani tekst"));
    // Reached by Tab, but a click leaves the focus and the selection in the field.
    bold_->setFocusPolicy(Qt::TabFocus);
    hint_ = new QLabel(QStringLiteral("Označi riječi pa pritisni B za podebljavanje."), this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(Theme::font(Theme::TextStyle::BodySmall));
    row->addWidget(bold_);
    row->addWidget(hint_, 1);
    column->addLayout(row);

    label_ = new QLabel(label, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Theme::font(Theme::TextStyle::BodySmall));
    column->addWidget(label_);

    editor_ = new SideTextEditor(this);
    editor_->setObjectName(QStringLiteral("side-text-field"));
    // Tab moves on: a tab character is no text a card side keeps.
    editor_->setTabChangesFocus(true);
    editor_->setDocument(controller_->document());
    editor_->setAccessibleName(label);
    lines_ = new SideFieldLines(editor_);
    setTextSize(side.fontSize.value_or(24.0));
    column->addWidget(editor_);
    column->addSpacing(16);

    controller_->onChanged = [this](const QString& text, const BoldRanges& ranges) {
        if (onChanged_) onChanged_(text, ranges);
    };
    connect(editor_, &QPlainTextEdit::selectionChanged, this, [this] { updateButton(); });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { updateButton(); });
    connect(bold_, &QToolButton::clicked, this, [this] {
        if (!editor_) return;
        const QTextCursor cursor = editor_->textCursor();
        controller_->toggleBold(cursor.selectionStart(), cursor.selectionEnd());
        updateButton();
    });
    // Ctrl+B in the field does what the button does, and only when it could be pressed.
    auto* boldKey = new QShortcut(QKeySequence::Bold, editor_);
    boldKey->setContext(Qt::WidgetShortcut);
    boldKey->setAutoRepeat(false);
    connect(boldKey, &QShortcut::activated, this, [this] {
        if (bold_->isEnabled()) bold_->click();
    });
    setFieldEnabled(enabled);
}

BoldSideField::~BoldSideField() {
    // The editor shows the controller's document: let it go first.
    delete editor_;
    editor_ = nullptr;
}

std::unique_ptr<BoldEditingController> BoldSideField::takeController() {
    // A plain text field that shows a document marks the document's layout as its own and clears
    // the mark only when it is deleted while still showing it; showing another document instead
    // would leave the layout pointing at a field about to go. So the field is deleted here, with
    // its cursor, its line counter and its connections to the document.
    delete editor_;
    editor_ = nullptr;
    lines_ = nullptr;
    bold_->setEnabled(false);
    if (controller_) controller_->onChanged = nullptr;
    return std::move(controller_);
}

void BoldSideField::setFieldEnabled(bool enabled) {
    enabled_ = enabled;
    if (editor_) editor_->setEnabled(enabled);
    updateButton();
}

void BoldSideField::setTextSize(double size) {
    if (!editor_) return;
    QFont font = Theme::font(Theme::TextStyle::BodyLarge);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    editor_->setFont(font);
    editor_->document()->setDefaultFont(font);
    // A first guess for the style's border and padding; corrected once the field is laid out.
    const QFontMetrics metrics(font);
    const int frame = 2 * editor_->frameWidth() + 2 * int(std::ceil(editor_->document()->documentMargin())) +
                      editor_->contentsMargins().top() + editor_->contentsMargins().bottom();
    editor_->setFixedHeight(SideFieldLines::minLines * metrics.lineSpacing() + frame);
    static_cast<SideFieldLines*>(lines_)->fit();
}

void BoldSideField::updateButton() {
    if (!editor_) return;
    const QTextCursor cursor = editor_->textCursor();
    bold_->setEnabled(enabled_ && cursor.hasSelection() && cursor.selectionStart() >= 0);
}
