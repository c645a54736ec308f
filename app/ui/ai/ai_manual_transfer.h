#pragma once

#include "data/async/async_task.h"

class ChatGptPanelController;

// The manual transfer of the generation panel: the prompt copied or saved for the user to take to
// the provider's web application, and its reply pasted or loaded back for the check. Each step
// runs inside the panel's action wrapper and stops once the panel is gone.
class AiManualTransfer {
public:
    explicit AiManualTransfer(ChatGptPanelController& panel) : panel_(panel) {}

    // Saves the project, then puts the prompt on the clipboard.
    AsyncTask<void> copyPrompt();
    // Saves the project, then writes the prompt where the user chooses.
    AsyncTask<void> savePrompt();
    // Asks for the pasted reply, then checks it as an action of its own (outside the wrapper: the
    // buttons are disabled while an action runs, so no dialog opens then).
    AsyncTask<void> pasteReply();
    // Checks the reply file the user chooses.
    AsyncTask<void> loadReply();

private:
    ChatGptPanelController& panel_;
};
