#pragma once

#include "data/async/async_task.h"

class ChatGptPanelController;

// The generation of both connected modes: the project saved, the sources and instructions sent to
// the provider with the chosen model, and its reply checked against the request it answers. Runs
// inside the panel's action wrapper and stops once the panel is gone.
class ConnectedGeneration {
public:
    explicit ConnectedGeneration(ChatGptPanelController& panel) : panel_(panel) {}

    AsyncTask<void> generate();
    // Ends the provider's running sign-in or generation.
    void cancel();

private:
    ChatGptPanelController& panel_;
};
