#pragma once

#include "domain/skrib_document.h"
#include "ui/shell/modal_overlay.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>

// The answer of a dialog that edits one side: given once, the first time; none when the dialog
// is cancelled or goes away.
class SideAnswer {
public:
    SideAnswer() : promise_(std::make_shared<QPromise<std::optional<CardSide>>>()) { promise_->start(); }

    QFuture<std::optional<CardSide>> future() const { return promise_->future(); }

    void operator()(std::optional<CardSide> side) const {
        if (promise_->future().isFinished()) return;
        promise_->addResult(std::move(side));
        promise_->finish();
    }

    // Answers with the dialog's result when it finishes with yes, and with none otherwise.
    template <typename Dialog>
    void follow(Dialog* dialog) const {
        const SideAnswer answer = *this;
        QObject::connect(dialog, &ModalOverlay::finished, [dialog, answer](bool ok) {
            answer(ok ? dialog->result() : std::nullopt);
        });
        QObject::connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    }

private:
    std::shared_ptr<QPromise<std::optional<CardSide>>> promise_;
};
