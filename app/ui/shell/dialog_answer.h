#pragma once

#include "ui/shell/modal_overlay.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>
#include <utility>

// The answer of a dialog as a future, given once: what the dialog gives when it closes, `none`
// when it goes away first (its window closing with the question open).
template <typename T>
class DialogAnswer {
public:
    explicit DialogAnswer(T none = T{}) : state_(std::make_shared<State>(std::move(none))) { state_->promise.start(); }

    QFuture<T> future() const { return state_->promise.future(); }

    // Only the first answer counts.
    void operator()(T value) const {
        if (state_->promise.future().isFinished()) return;
        state_->promise.addResult(std::move(value));
        state_->promise.finish();
    }
    void none() const { (*this)(state_->none); }

    // Answers with closed(ok) when the dialog finishes, and with none when it is destroyed first.
    template <typename Dialog, typename Closed>
    void follow(Dialog* dialog, Closed closed) const {
        const DialogAnswer answer = *this;
        QObject::connect(dialog, &ModalOverlay::finished, [answer, closed](bool ok) { answer(closed(ok)); });
        QObject::connect(dialog, &QObject::destroyed, [answer] { answer.none(); });
    }

    // Answers with the dialog's result() when it finishes with yes, and with none otherwise.
    template <typename Dialog>
    void follow(Dialog* dialog) const {
        follow(dialog, [dialog, none = state_->none](bool ok) { return ok ? T(dialog->result()) : none; });
    }

private:
    struct State {
        explicit State(T none) : none(std::move(none)) {}
        T none;
        QPromise<T> promise;
    };
    std::shared_ptr<State> state_;
};
