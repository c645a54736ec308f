/*
 * Collects one long pasted text and hands it on unchanged apart from its paragraph marks. ask()
 * opens the overlay and returns a future at once; the check button stores the text in result_ and
 * closes, while cancelling leaves result_ without a value. Every change of the field passes
 * through limitText(), so the stored text stays within kMaxReply. Nothing is parsed here.
 */
#include "ui/ai/ai_reply_dialog.h"

#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// 620 wide where the window has room, narrower in a narrow window.
class ReplyPanel : public QFrame {
public:
    using QFrame::QFrame;
    // The 48 are the panel's left and right margins of 24 each, so the content itself gets 620.
    // The height still comes from the layout.
    QSize sizeHint() const override { return {620 + 48, QFrame::sizeHint().height()}; }
};

}  // namespace

AiReplyDialog::AiReplyDialog(const QString& title, QWidget* context) : ModalOverlay(context) {
    setObjectName(QStringLiteral("ai-reply-dialog"));
    auto* panel = new ReplyPanel(this);
    panel->setObjectName(QStringLiteral("ai-reply-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // Selecting by object name keeps the background and the rounding on the panel; the widgets
    // inside it do not inherit them.
    panel->setStyleSheet(QStringLiteral("#ai-reply-panel { background: white; border-radius: 28px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("ai-reply-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::font(Theme::TextStyle::HeadlineSmall));
    column->addWidget(heading);

    // The content scrolls when the window is too low for it.
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* intro = new QLabel(QStringLiteral("Zalijepi cijeli Odgovor u JSON formatu dobiven pripremljenim uputama. "
                                            "Postojeći nacrti ostaju sačuvani dok ne prihvatiš nove."),
                             content);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setFont(Theme::font(Theme::TextStyle::BodyMedium));
    inner->addWidget(intro);
    auto* label = new QLabel(QStringLiteral("Odgovor u JSON formatu"), content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::LabelLarge));
    inner->addWidget(label);
    field_ = new QPlainTextEdit(content);
    field_->setTabChangesFocus(true);  // Tab reaches the buttons; a pasted reply keeps its own tabs
    field_->setObjectName(QStringLiteral("ai-reply-field"));
    const int line = QFontMetrics(field_->font()).lineSpacing();
    // Between five and nine lines of the field's own font, plus 16 pixels; a longer reply scrolls
    // inside the field.
    field_->setMinimumHeight(5 * line + 16);
    field_->setMaximumHeight(9 * line + 16);
    label->setBuddy(field_);
    inner->addWidget(field_);
    scroll->setWidget(content);
    column->addWidget(scroll);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = Theme::textButton(QStringLiteral("Odustani"), panel);
    cancel_->setObjectName(QStringLiteral("ai-reply-cancel"));
    check_ = Theme::filledButton(QStringLiteral("Provjeri odgovor"), panel);
    check_->setObjectName(QStringLiteral("ai-reply-check"));
    buttons->addWidget(cancel_);
    buttons->addWidget(check_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    // result_ is set before done(), so it is in place when the closing is reported.
    connect(check_, &QPushButton::clicked, this, [this] {
        // Raw text: the plain form would turn no-break spaces into spaces.
        result_ = field_->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        done(true);
    });
    connect(field_, &QPlainTextEdit::textChanged, this, &AiReplyDialog::limitText);
    DialogDefaultButton::set(this, check_);
    setPanel(panel);
    setInitialFocus(field_);
}

void AiReplyDialog::limitText() {
    // The character count holds one more for the last paragraph's end: cheap on every keystroke.
    if (field_->document()->characterCount() - 1 <= kMaxReply) return;
    // The excess goes where it is: setting a million characters anew would lay them out again.
    QTextDocument* document = field_->document();
    // Positions count from 0, so the last character kept is at 999,999. If that is the first half
    // of a surrogate pair, end drops to 999,999 and the whole pair goes with the excess.
    int end = kMaxReply;
    if (document->characterAt(end - 1).isHighSurrogate()) --end;  // never half a pair
    // Removing the excess changes the text again; without the block, textChanged would call this
    // method from within itself.
    const QSignalBlocker block(field_);
    QTextCursor cursor(document);
    // Selects from the first character over the limit to the end of the document, so that only
    // this part is removed.
    cursor.setPosition(end);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // After a paste that was too long, typing goes on at the end of what was kept.
    field_->moveCursor(QTextCursor::End);
}

QFuture<std::optional<QString>> AiReplyDialog::ask(const QString& title, QWidget* context) {
    const DialogAnswer<std::optional<QString>> answer;
    // Without a window there is nothing to lay the dialog over; the future is answered with no
    // text instead of being left open.
    if (!context || !context->window()) {
        answer.none();
        return answer.future();
    }
    auto* dialog = new AiReplyDialog(title, context);
    answer.follow(dialog);
    dialog->open();
    return answer.future();
}
