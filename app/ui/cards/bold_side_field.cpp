#include "ui/cards/bold_side_field.h"

#include "ui/cards/bold_editing_controller.h"
#include "ui/media/media_icons.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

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

}  // namespace

BoldSideField::BoldSideField(const CardSide& side, const QString& label, bool enabled, OnChanged onChanged,
                             QWidget* parent)
    : QWidget(parent), controller_(std::make_unique<BoldEditingController>(side)), onChanged_(std::move(onChanged)),
      enabled_(enabled) {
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
    setTextSize(side.fontSize.value_or(24.0));
    column->addWidget(editor_);
    column->addSpacing(16);

    controller_->onChanged = [this](const QString& text, const BoldRanges& ranges) {
        if (onChanged_) onChanged_(text, ranges);
    };
    connect(editor_, &QPlainTextEdit::selectionChanged, this, [this] { updateButton(); });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { updateButton(); });
    connect(bold_, &QToolButton::clicked, this, [this] {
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

void BoldSideField::setFieldEnabled(bool enabled) {
    enabled_ = enabled;
    editor_->setEnabled(enabled);
    updateButton();
}

void BoldSideField::setTextSize(double size) {
    QFont font = Theme::font(Theme::TextStyle::BodyLarge);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    editor_->setFont(font);
    editor_->document()->setDefaultFont(font);
    const QFontMetrics metrics(font);
    const int frame = 2 * editor_->frameWidth() + 2 * int(std::ceil(editor_->document()->documentMargin())) +
                      editor_->contentsMargins().top() + editor_->contentsMargins().bottom();
    editor_->setFixedHeight(3 * metrics.lineSpacing() + frame);
}

void BoldSideField::updateButton() {
    if (!editor_) return;
    const QTextCursor cursor = editor_->textCursor();
    bold_->setEnabled(enabled_ && cursor.hasSelection() && cursor.selectionStart() >= 0);
}
