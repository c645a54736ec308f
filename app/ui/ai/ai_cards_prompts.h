#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// What the user chose when unsaved changes of the draft would go with the page.
enum class AiLeaveChoice { Stay, Discard, Save };

// A pasted text with its name, as the paste dialog gives them (trimmed, not blank).
struct AiPastedText {
    QString label;
    QString text;
};

// The questions the AI page's operations need from the screen. The page answers them with its
// dialogs; a future that ends without a value (the dialog went away) is taken as "no".
class AiCardsPrompts {
public:
    virtual ~AiCardsPrompts() = default;

    virtual QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) = 0;
    // Asked before unsaved changes go with the page.
    virtual QFuture<AiLeaveChoice> askLeave() = 0;
    // None when the dialog closed without a text.
    virtual QFuture<std::optional<AiPastedText>> askPastedText() = 0;
};
