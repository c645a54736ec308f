#pragma once

#include "data/async/async_task.h"

#include <QFuture>

class ChatGptPanelController;

// The Google account of the generation panel in the Gemini modes: the sign-in, the availability
// check and the sign-out, and the model list of the connection as it changes. Each step runs
// inside the panel's action wrapper and stops once the panel is gone.
class GoogleSignIn {
public:
    explicit GoogleSignIn(ChatGptPanelController& panel) : panel_(panel) {}

    AsyncTask<void> continueWithGoogle();
    QFuture<void> checkAvailability();
    AsyncTask<void> signOut();
    // The connection told of its account or models.
    void connectionChanged();

private:
    ChatGptPanelController& panel_;
};
