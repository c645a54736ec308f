#include "ui/ai/ai_leave_dialog.h"

#include <QPromise>
#include <QPushButton>

#include <memory>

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
    auto promise = std::make_shared<QPromise<Choice>>();
    QFuture<Choice> future = promise->future();
    promise->start();
    const auto answer = [promise, answered = std::make_shared<bool>(false)](Choice choice) {
        if (std::exchange(*answered, true)) return;
        promise->addResult(choice);
        promise->finish();
    };
    if (!context || !context->window()) {
        answer(Choice::Stay);
        return future;
    }
    auto* dialog = new AiLeaveDialog(context);
    QObject::connect(dialog, &ModalOverlay::finished, [dialog, answer](bool result) {
        answer(!result ? Choice::Stay : dialog->discarded_ ? Choice::Discard : Choice::Save);
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer(Choice::Stay); });
    dialog->open();
    return future;
}
