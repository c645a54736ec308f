#pragma once

#include "data/ai/ai_settings.h"
#include "data/async/async_task.h"
#include "data/ai/chat_gpt_account.h"
#include "data/ai/chat_gpt_transport.h"
#include "data/ai/loopback_sign_in.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class ChatGptAccountBook;

// The sign-in of ChatGPT accounts and the upkeep of their tokens: the browser sign-in (PKCE on a
// loopback redirect, the ID token verified), the refresh of the active account's access token and
// the revocation of its refresh token. Works on the accounts of `book` and the requests of
// `transport`; UI thread only. `cancel` makes every running step fail at once.
class ChatGptAuth {
public:
    using Launcher = LoopbackSignIn::Launcher;

    // `refreshFailed` is called once for each refresh that fails, before its failure passes on.
    ChatGptAuth(ChatGptAccountBook& book, ChatGptTransport& transport, ChatGptSettings settings, Launcher launcher,
                std::function<void()> refreshFailed);
    ChatGptAuth(const ChatGptAuth&) = delete;
    ChatGptAuth& operator=(const ChatGptAuth&) = delete;

    // The browser sign-in: renews the active account (or signs in a first one); with `newAccount`
    // signs in another. Gives the verified account with its tokens and stores nothing.
    QFuture<ChatGptAccount> signIn(bool newAccount);
    // A usable access token for the active account, refreshed (and stored) when it expires within 60 s.
    QFuture<void> ensureToken();
    // Asks the authorization server to revoke the active account's refresh token; true when it
    // did or there was none. Never fails and changes no account.
    QFuture<bool> revoke();
    void cancel();

    const ChatGptSettings& settings() const { return settings_; }
    // The port of the running sign-in's loopback server; 0 while none listens.
    quint16 callbackPort() const { return browser_.port(); }

private:
    AsyncTask<ChatGptAccount> signInTask(bool newAccount);
    AsyncTask<void> ensureTokenTask();
    AsyncTask<void> refreshTask(QString clientId);
    AsyncTask<bool> revokeTask();
    // Reads a token response into the account; raises before changing anything.
    void takeTokens(ChatGptAccount& account, const Json& response, bool refreshing) const;

    ChatGptAccountBook* book_;
    ChatGptTransport* transport_;
    ChatGptSettings settings_;
    Launcher launcher_;
    std::function<void()> refreshFailed_;
    LoopbackSignIn browser_;
    std::optional<QFuture<void>> refreshInFlight_;
    int epoch_ = 0;
};
