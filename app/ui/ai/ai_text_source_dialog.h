#pragma once

#include "ui/ai/ai_cards_prompts.h"
#include "ui/shell/modal_overlay.h"

#include <QFuture>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Dodaj tekst poglavlja": a name and a pasted text for a new source of the AI draft.
class AiTextSourceDialog : public ModalOverlay {
    Q_OBJECT
public:
    // The label trimmed, 1 to 200 characters; the text trimmed, 1 to 100,000 characters.
    using Text = AiPastedText;
    static constexpr int kMaxLabel = 200;
    static constexpr int kMaxText = 100'000;

    explicit AiTextSourceDialog(QWidget* context);

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* textField() const { return text_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }
    const std::optional<Text>& result() const { return result_; }

    // Opens the dialog over context's window; none when it closes without a text.
    static QFuture<std::optional<Text>> ask(QWidget* context);

private:
    void add();
    void limitText();
    void updateCounter();

    QLineEdit* name_;
    QPlainTextEdit* text_;
    QLabel* counter_;
    QPushButton* add_;
    QPushButton* cancel_;
    std::optional<Text> result_;
};
