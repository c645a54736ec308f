/*
 * Takes a name and a text for a source and returns them as a pair, trimmed and within their
 * limits. ask() opens the overlay and returns a future; add() is the one way to a result, and
 * cancelling leaves it empty. Changes of the text go through limitText(), which cuts what is too
 * long and then renews the counter, so add() can rely on the text's length.
 */
#include "ui/ai/ai_text_source_dialog.h"

#include "domain/text.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// 620 wide where the window has room, narrower in a narrow window.
class TextSourcePanel : public QFrame {
public:
    using QFrame::QFrame;
    // Here the margins are part of the 620, which leaves 572 for the fields. The maximum width set
    // in the constructor holds the panel to the same figure.
    QSize sizeHint() const override { return {620, QFrame::sizeHint().height()}; }
};

// Plain text format keeps QLabel from guessing whether its text is rich text. The parent owns the
// label.
QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::LabelLarge));
    return label;
}

}  // namespace

AiTextSourceDialog::AiTextSourceDialog(QWidget* context) : ModalOverlay(context) {
    setObjectName(QStringLiteral("ai-text-source-dialog"));
    auto* panel = new TextSourcePanel(this);
    panel->setObjectName(QStringLiteral("ai-text-source-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#ai-text-source-panel { background: white; border-radius: 28px; }"));
    panel->setMaximumWidth(620);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Dodaj tekst poglavlja"), panel);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(Theme::TextStyle::HeadlineSmall));
    column->addWidget(title);
    column->addSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Naziv izvora"), panel));
    name_ = new QLineEdit(QStringLiteral("Ručni tekst"), panel);
    name_->setObjectName(QStringLiteral("ai-text-source-name"));
    // A source name longer than this could never be saved with the draft.
    name_->setMaxLength(kMaxLabel);
    column->addWidget(name_);

    column->addWidget(fieldLabel(QStringLiteral("Tekst"), panel));
    text_ = new QPlainTextEdit(panel);
    text_->setTabChangesFocus(true);  // Tab reaches the buttons; no tab character is typed
    text_->setObjectName(QStringLiteral("ai-text-source-text"));
    text_->setPlaceholderText(QStringLiteral("Zalijepi sadržaj poglavlja…"));
    const int line = QFontMetrics(text_->font()).lineSpacing();
    // Room for 8 to 16 lines of the field's font; beyond that the text scrolls inside the field
    // and the dialog stops growing.
    text_->setMinimumHeight(8 * line + 16);
    text_->setMaximumHeight(16 * line + 16);
    column->addWidget(text_);
    counter_ = new QLabel(panel);
    counter_->setObjectName(QStringLiteral("ai-text-source-counter"));
    counter_->setTextFormat(Qt::PlainText);
    counter_->setAlignment(Qt::AlignRight);
    counter_->setFont(Theme::font(Theme::TextStyle::BodySmall));
    column->addWidget(counter_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = Theme::textButton(QStringLiteral("Odustani"), panel);
    add_ = Theme::filledButton(QStringLiteral("Dodaj"), panel);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(add_, &QPushButton::clicked, this, &AiTextSourceDialog::add);
    DialogDefaultButton::set(this, add_);
    connect(text_, &QPlainTextEdit::textChanged, this, &AiTextSourceDialog::limitText);
    // textChanged has not fired for the empty field, so the counter gets its first "0/" text here.
    updateCounter();
    setPanel(panel);
    setInitialFocus(text_);
}

void AiTextSourceDialog::limitText() {
    const QString text = text_->toPlainText();
    if (text.size() > kMaxText) {
        // setPlainText() emits textChanged, which would lead back into this method. It also clears
        // the undo history and moves the cursor to the start, hence the move to the end.
        const QSignalBlocker block(text_);
        text_->setPlainText(text::cut(text, kMaxText));
        text_->moveCursor(QTextCursor::End);
    }
    // Needed after a cut as well, since the block has silenced the signal for the shortened text.
    updateCounter();
}

// size() counts UTF-16 units, the same measure limitText() compares with kMaxText, so a character
// outside the basic plane, such as many emoji, counts as two.
void AiTextSourceDialog::updateCounter() {
    counter_->setText(QString::number(text_->toPlainText().size()) + QStringLiteral("/") + QString::number(kMaxText));
}

// Runs for the button that is also the dialog's default. If either field is empty after trimming,
// it returns without closing, so a name of spaces alone keeps the dialog open with everything
// typed still there.
void AiTextSourceDialog::add() {
    const QString label = text::trim(name_->text());
    const QString text = text::trim(text_->toPlainText());
    if (label.isEmpty() || text.isEmpty()) return;
    // The text needs no cut: limitText() has already held it to kMaxText and trimming can only
    // shorten it. result_ must be set before done().
    result_ = Text{text::cut(label, kMaxLabel), text};
    done(true);
}

QFuture<std::optional<AiTextSourceDialog::Text>> AiTextSourceDialog::ask(QWidget* context) {
    const DialogAnswer<std::optional<Text>> answer;
    // Without a window the future is answered with no text, just as when the user cancels.
    if (!context || !context->window()) {
        answer.none();
        return answer.future();
    }
    auto* dialog = new AiTextSourceDialog(context);
    answer.follow(dialog);
    dialog->open();
    return answer.future();
}
