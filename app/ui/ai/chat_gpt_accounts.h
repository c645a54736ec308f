#pragma once

#include "data/async/async_task.h"

#include <QFuture>
#include <QString>

class ChatGptPanelController;

// The connected ChatGPT account of the generation panel: the stored accounts shown, the sign-in
// with its plan's verdict, another account, the choice among them, the availability check and the
// sign-out; and the model list of the connection as it changes. Each step runs inside the panel's
// action wrapper and stops once the panel is gone.
class ChatGptAccounts {
public:
    explicit ChatGptAccounts(ChatGptPanelController& panel) : panel_(panel) {}

    // Reads the stored accounts and shows them.
    AsyncTask<void> show();
    // Shows the accounts, then signs in and says whether the plan can be used.
    AsyncTask<void> continueWithChatGpt();
    QFuture<void> addAccount();
    QFuture<void> selectAccount(const QString& clientId);
    QFuture<void> checkAvailability();
    // Says whether the server confirmed the revocation.
    AsyncTask<void> signOut();
    // The connection told of its accounts or models.
    void connectionChanged();

private:
    ChatGptPanelController& panel_;
};
