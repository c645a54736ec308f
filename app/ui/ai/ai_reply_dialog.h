#pragma once

#include "ui/shell/modal_overlay.h"

#include <QFuture>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QPushButton;

// The paste dialog of the manual transfer: one field for the assistant's whole JSON reply.
class AiReplyDialog : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kMaxReply = 1'000'000;

    AiReplyDialog(const QString& title, QWidget* context);

    QPlainTextEdit* field() const { return field_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The field's text once "Provjeri odgovor" closed the dialog, even when empty.
    const std::optional<QString>& result() const { return result_; }

    // Opens the dialog over context's window; none when it closes without a text.
    static QFuture<std::optional<QString>> ask(const QString& title, QWidget* context);

private:
    void limitText();

    QPlainTextEdit* field_;
    QPushButton* check_;
    QPushButton* cancel_;
    std::optional<QString> result_;
};
