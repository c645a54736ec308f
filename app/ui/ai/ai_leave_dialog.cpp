/*
 * Asks what to do with unsaved changes and turns the way the dialog closes into one of three
 * choices. ask() opens it without blocking and hands back a future.
 */
#include "ui/ai/ai_leave_dialog.h"

#include "ui/shell/dialog_answer.h"

#include <QPushButton>

AiLeaveDialog::AiLeaveDialog(QWidget* context)
    : ConfirmDialog(context, QStringLiteral("Odbaciti promjene?"),
                    QStringLiteral("Promjene od posljednjeg spremanja neće biti sačuvane."),
                    QStringLiteral("Spremi i nastavi kasnije")) {
    setObjectName(QStringLiteral("ai-leave-dialog"));
    discard_ = addButton(QStringLiteral("Odbaci"));
    connect(discard_, &QPushButton::clicked, this, [this] {
        discarded_ = true;
        done(true);
    });
}

QFuture<AiLeaveDialog::Choice> AiLeaveDialog::ask(QWidget* context) {
    const DialogAnswer<Choice> answer(Choice::Stay);
    if (!context || !context->window()) {
        answer.none();
        return answer.future();
    }
    auto* dialog = new AiLeaveDialog(context);
    // Saving and discarding both close with true, so discarded_, set before done(), tells them
    // apart.
    answer.follow(dialog, [dialog](bool ok) {
        return !ok ? Choice::Stay : dialog->discarded_ ? Choice::Discard : Choice::Save;
    });
    dialog->open();
    return answer.future();
}
