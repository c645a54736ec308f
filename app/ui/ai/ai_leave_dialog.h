#pragma once

#include "ui/ai/ai_cards_prompts.h"
#include "ui/shell/confirm_dialog.h"

#include <QFuture>

class QPushButton;

// The question before unsaved draft edits go with the window: "Odustani", "Odbaci" and "Spremi i
// nastavi kasnije". Anything but those two actions (the backdrop, Escape) stays.
class AiLeaveDialog : public ConfirmDialog {
    Q_OBJECT
public:
    using Choice = AiLeaveChoice;

    explicit AiLeaveDialog(QWidget* context);

    // Asks and gives the choice once the dialog has closed; Stay when context has no window or
    // the window goes away first.
    static QFuture<Choice> ask(QWidget* context);

private:
    QPushButton* discard_;
    bool discarded_ = false;
};
