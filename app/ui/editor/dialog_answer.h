#pragma once

#include "ui/shell/modal_overlay.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>

// The answer of one of the editor's dialogs, given once: the dialog's result when it closes with
// yes, none when it closes otherwise or goes away.
template <typename T>
class DialogAnswer {
public:
    DialogAnswer() : promise_(std::make_shared<QPromise<std::optional<T>>>()) { promise_->start(); }

    QFuture<std::optional<T>> future() const { return promise_->future(); }

    void operator()(std::optional<T> value) const {
        if (promise_->future().isFinished()) return;
        promise_->addResult(std::move(value));
        promise_->finish();
    }

    template <typename Dialog>
    void follow(Dialog* dialog) const {
        const DialogAnswer answer = *this;
        QObject::connect(dialog, &ModalOverlay::finished, [dialog, answer](bool ok) {
            answer(ok ? dialog->result() : std::nullopt);
        });
        QObject::connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    }

private:
    std::shared_ptr<QPromise<std::optional<T>>> promise_;
};
