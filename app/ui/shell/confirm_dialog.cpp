/*
 * Builds a question panel inside a modal overlay and turns its closing into a future. Both buttons
 * end in done() with their answer, and confirm() ties the dialog's finish and its destruction to
 * one DialogAnswer, so the caller gets a single result whichever comes first.
 */
#include "ui/shell/confirm_dialog.h"

#include "ui/shell/dialog_answer.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A card whose width follows its content between the usual dialog limits.
class DialogPanel : public QFrame {
public:
    using QFrame::QFrame;
    // Only the width is clamped, so a hint of 700 becomes 560 and one of 200 becomes 280; the
    // height stays as the frame gave it.
    QSize sizeHint() const override {
        QSize s = QFrame::sizeHint();
        s.setWidth(std::clamp(s.width(), 280, 560));
        return s;
    }
};

}  // namespace

ConfirmDialog::ConfirmDialog(QWidget* context, const QString& title, const QString& message, const QString& action,
                             ConfirmAction kind)
    : ModalOverlay(context) {
    setObjectName(QStringLiteral("confirm-dialog"));
    auto* panel = new DialogPanel(this);
    panel->setObjectName(QStringLiteral("confirm-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#confirm-panel { background: white; border-radius: 28px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    // Titles and messages can name decks and categories: plain text only.
    title_ = new QLabel(breakableText(title), panel);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Theme::font(Theme::TextStyle::HeadlineSmall));
    message_ = new QLabel(breakableText(message), panel);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(Theme::font(Theme::TextStyle::BodyMedium));
    column->addWidget(title_);
    column->addSpacing(16);
    column->addWidget(message_);
    column->addSpacing(24);

    // The buttons sit at the end and wrap onto a second line in a narrow window.
    buttons_ = new FlowLayout(nullptr, 8, 8);
    buttons_->setLineAlignment(Qt::AlignRight);
    cancel_ = Theme::textButton(QStringLiteral("Odustani"), panel);
    action_ = Theme::filledButton(action, panel);
    buttons_->addWidget(cancel_);
    buttons_->addWidget(action_);
    // The button row was created without a parent; adding it here makes it a child of the column,
    // which then owns it.
    column->addLayout(buttons_);

    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(action_, &QPushButton::clicked, this, [this] { done(true); });
    setPanel(panel);
    setInitialFocus(kind == ConfirmAction::Adds ? action_ : cancel_);
}

// Inserting at the action's index pushes the action along, so the action stays last and buttons
// added one after another keep their order.
QPushButton* ConfirmDialog::addButton(const QString& text) {
    QPushButton* button = Theme::outlinedButton(text, panel());
    buttons_->insertWidget(buttons_->indexOf(action_), button);
    return button;
}

// The label holds the result of breakableText, so this returns that text and not the raw
// constructor argument.
QString ConfirmDialog::title() const { return title_->text(); }

QString ConfirmDialog::message() const { return message_->text(); }

QFuture<bool> confirm(QWidget* context, const QString& title, const QString& message, const QString& action,
                      ConfirmAction kind) {
    // No window to ask in, or the window closing with the question open, answers no.
    const DialogAnswer<bool> answer(false);
    if (!context || !context->window()) {
        answer.none();
        return answer.future();
    }
    auto* dialog = new ConfirmDialog(context, title, message, action, kind);
    // Connected before open(), so that no finish can be missed. When the dialog is destroyed after
    // finishing, the answer of none that follows is ignored because the first one counts.
    answer.follow(dialog, [](bool ok) { return ok; });
    dialog->open();
    return answer.future();
}
