#pragma once

#include "data/ai/ai_settings.h"
#include "data/ai/async_task.h"
#include "data/ai/chat_gpt_account.h"
#include "data/ai/chat_gpt_model.h"
#include "data/ai/chat_gpt_transport.h"
#include "data/ai/loopback_sign_in.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ChatGptVault;

// The user's ChatGPT accounts and what the app does with them: sign-in in the browser (PKCE on a
// loopback redirect, the ID token verified), the tokens in the secure store, refresh, switching,
// sign-out with revocation, the model list and the streamed generation. One object for the app
// (`shared`); UI thread only. `changed` is emitted synchronously after each change the chooser
// shows. `cancel` makes every running step fail at once. Destroy it only while nothing runs.
class ChatGptConnection : public QObject {
    Q_OBJECT

public:
    // Opens an address in the user's browser; true when it did.
    using Launcher = LoopbackSignIn::Launcher;

    ChatGptConnection(std::unique_ptr<ChatGptVault> vault, ChatGptSettings settings, Launcher launcher,
                      ChatGptLimits limits = {});
    ~ChatGptConnection() override;

    // The app's connection, on the keyring and the build's addresses, opening the browser with
    // the launcher set by `setSharedLauncher` (until then the browser cannot be opened).
    static ChatGptConnection& shared();
    static void setSharedLauncher(Launcher launcher);

    QFuture<void> initialize();
    // Renews the active account (or signs in a first one); with `newAccount` adds another.
    QFuture<void> signIn(bool newAccount = false);
    QFuture<void> selectAccount(const QString& clientId);
    // True when the refresh token was revoked or there was none; the tokens go either way.
    QFuture<bool> signOut();
    void cancel();

    // Fills `models` for the active account.
    QFuture<void> checkAvailability();
    // The reply text of one streamed generation.
    QFuture<QString> generate(const QString& input, const QString& instructions, const QString& model);

    const ChatGptAccount* active() const;
    bool canGenerate() const;
    const QList<ChatGptAccount>& accounts() const { return accounts_; }
    const QList<ChatGptModel>& models() const { return models_; }
    const std::optional<QString>& hostId() const { return hostId_; }
    const std::optional<QString>& activeId() const { return activeId_; }
    bool isInitialized() const { return initialized_; }
    int epoch() const { return epoch_; }
    const ChatGptTransport& transport() const { return transport_; }
    // The port of the running sign-in's loopback server; 0 while none listens.
    quint16 callbackPort() const { return browser_.port(); }

    // A usable access token for the active account, refreshed when it expires within 60 s.
    QFuture<void> ensureToken();

signals:
    void changed();

private:
    AsyncTask<void> initializeTask();
    AsyncTask<void> signInTask(bool newAccount);
    AsyncTask<void> selectAccountTask(QString clientId);
    AsyncTask<bool> signOutTask();
    AsyncTask<void> checkAvailabilityTask();
    AsyncTask<QString> generateTask(QString input, QString instructions, QString model);
    AsyncTask<void> ensureTokenTask();
    AsyncTask<void> refreshTask(QString clientId);
    AsyncTask<QString> streamReply(QString accessToken, Json body);

    // Reads a token response into the account; raises before changing anything.
    void takeTokens(ChatGptAccount& account, const Json& response, bool refreshing) const;
    QFuture<void> save();
    QByteArray encodeEntry() const;
    ChatGptAccount* account(const QString& clientId);

    std::unique_ptr<ChatGptVault> vault_;
    ChatGptSettings settings_;
    Launcher launcher_;
    ChatGptTransport transport_;
    std::optional<QString> hostId_;
    std::optional<QString> activeId_;
    QList<ChatGptAccount> accounts_;
    QList<ChatGptModel> models_;
    bool initialized_ = false;
    int epoch_ = 0;
    LoopbackSignIn browser_;
    std::optional<QFuture<void>> refreshInFlight_;
};
