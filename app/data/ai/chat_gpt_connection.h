#pragma once

#include "data/ai/ai_settings.h"
#include "data/async/async_task.h"
#include "data/ai/chat_gpt_account.h"
#include "data/ai/chat_gpt_account_book.h"
#include "data/ai/chat_gpt_auth.h"
#include "data/ai/chat_gpt_model.h"
#include "data/ai/chat_gpt_transport.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class ChatGptVault;

// The user's ChatGPT accounts and what the app does with them: the accounts in the vault (the
// account book), the sign-in and the tokens (the auth), switching, sign-out, the model list and
// the streamed generation. One object for the app (`shared`); UI thread only. `changed` is
// emitted synchronously after each change the chooser shows. `cancel` makes every running step
// fail at once. Destroy it only while nothing runs.
class ChatGptConnection : public QObject {
    Q_OBJECT

public:
    // Opens an address in the user's browser; true when it did.
    using Launcher = ChatGptAuth::Launcher;

    ChatGptConnection(std::unique_ptr<ChatGptVault> vault, ChatGptSettings settings, Launcher launcher,
                      ChatGptLimits limits = {});
    ~ChatGptConnection() override;

    // The app's connection, on the keyring and the build's addresses, opening the browser with
    // the launcher set by `setSharedLauncher` (until then the browser cannot be opened).
    static ChatGptConnection& shared();
    static void setSharedLauncher(Launcher launcher);

    QFuture<void> initialize() { return book_.load(); }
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

    const ChatGptAccount* active() const { return book_.active(); }
    bool canGenerate() const;
    const QList<ChatGptAccount>& accounts() const { return book_.accounts(); }
    const QList<ChatGptModel>& models() const { return models_; }
    const std::optional<QString>& hostId() const { return book_.hostId(); }
    const std::optional<QString>& activeId() const { return book_.activeId(); }
    bool isInitialized() const { return book_.isLoaded(); }
    int epoch() const { return epoch_; }
    const ChatGptTransport& transport() const { return transport_; }
    // The port of the running sign-in's loopback server; 0 while none listens.
    quint16 callbackPort() const { return auth_.callbackPort(); }

    // A usable access token for the active account, refreshed when it expires within 60 s.
    QFuture<void> ensureToken() { return auth_.ensureToken(); }

signals:
    void changed();

private:
    AsyncTask<void> signInTask(bool newAccount);
    AsyncTask<void> selectAccountTask(QString clientId);
    AsyncTask<bool> signOutTask();
    AsyncTask<void> checkAvailabilityTask();
    AsyncTask<QString> generateTask(QString input, QString instructions, QString model);
    AsyncTask<QString> streamReply(QString accessToken, Json body);

    ChatGptAccountBook book_;
    ChatGptTransport transport_;
    ChatGptAuth auth_;
    QList<ChatGptModel> models_;
    int epoch_ = 0;
};
