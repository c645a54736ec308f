#pragma once

#include "data/ai/ai_settings.h"
#include "data/async/async_task.h"
#include "domain/ai_cards_project.h"
#include "domain/chat_gpt_card_request.h"
#include "domain/chat_gpt_card_result.h"
#include "ui/ai/ai_generation_panel.h"
#include "ui/ai/ai_manual_transfer.h"
#include "ui/ai/chat_gpt_accounts.h"
#include "ui/ai/chat_gpt_panel_prompts.h"
#include "ui/ai/connected_generation.h"
#include "ui/ai/google_sign_in.h"

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ChatGptConnection;
class FilePicker;
class GeminiConnection;

// The generation panel without its widgets: the panel's state for one provider (ChatGPT or
// Gemini, fixed for its life), its one-at-a-time action wrapper, the reply check and the result.
// The actions are made of its parts: the manual transfer, the ChatGPT accounts, the Google
// sign-in and the connected generation. The widget shows what it finds and forwards input;
// `changed` asks it to show the state again. UI thread only; an action that resumes after the
// controller is gone changes nothing and tells the page nothing.
class ChatGptPanelController : public QObject {
    Q_OBJECT
public:
    // What the panel takes from the platform; left empty, each is the application's own.
    struct Services {
        ChatGptConnection* chatGpt = nullptr;                   // ChatGptConnection::shared()
        GeminiConnection* gemini = nullptr;                     // GeminiConnection::shared()
        std::shared_ptr<FilePicker> picker;                     // required: the dialogs of the prompt and reply files
        std::function<QFuture<bool>(const QUrl&)> openBrowser;  // the browser launcher
        std::function<void(const QString&)> copyText;           // the system clipboard
        std::optional<AiWebAddresses> addresses;                // the build's
    };

    static constexpr qint64 kDefaultMaximum = 80;
    static inline const QString kGenericFailure =
        QStringLiteral("Radnja nije uspjela. Provjeri vezu i pristup datoteci. Postojeći nacrti su sačuvani.");

    // project is the page's and outlives the controller; the provider is the project's now.
    // prompts is not owned and outlives the controller.
    ChatGptPanelController(const AiCardsProject* project, AiGenerationPanel::PageHooks hooks, Services services,
                           ChatGptPanelPrompts& prompts, QObject* parent = nullptr);
    ~ChatGptPanelController() override;

    // The page's project was replaced: the result and the lines go.
    void setProject(const AiCardsProject* project);

    // ---- State ----
    const AiCardsProject& project() const { return *project_; }
    bool busy() const { return busy_; }
    bool showAccounts() const { return showAccounts_; }
    const QString& message() const { return message_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& selectedModel() const { return selectedModel_; }
    const std::optional<ChatGptCardResult>& result() const { return result_; }
    const std::optional<QString>& resultRequestId() const { return resultRequestId_; }
    // ---- Derived from the project ----
    bool gemini() const;
    bool connectedMode() const;
    QString providerName() const;
    QString providerFrom() const;
    QString providerUrl() const;
    QString usageUrl() const;
    qint64 maximum() const;
    // A request of the sources and settings as they are now; FormatError when none can be made.
    ChatGptCardRequest request() const;
    // The maximum's choices: 5 to 80 in fives and the current maximum, ascending.
    QList<qint64> maximumChoices() const;

    ChatGptConnection& chatGpt();
    GeminiConnection& geminiConnection();

    // ---- Actions (each through `run`; the futures end when the action has ended) ----
    // Drops the action when one runs; shows its failure in the error line.
    QFuture<void> run(std::function<QFuture<void>()> action);
    QFuture<void> setCoverage(const QString& coverage);
    QFuture<void> setMaximum(qint64 maximum);
    QFuture<void> accept();
    // Manual transfer.
    QFuture<void> copyPrompt();
    QFuture<void> openProvider();
    QFuture<void> savePrompt();
    QFuture<void> pasteReply();
    QFuture<void> loadReply();
    // Connected ChatGPT.
    QFuture<void> showAccountsAction();
    QFuture<void> continueWithChatGpt();
    QFuture<void> addAccount();
    QFuture<void> selectAccount(const QString& clientId);
    QFuture<void> checkAvailability();
    QFuture<void> signOut();
    QFuture<void> openUsage();
    // Connected Gemini.
    QFuture<void> continueWithGoogle();
    // Both connected modes.
    QFuture<void> generate();
    // Not through `run`.
    void selectModel(const QString& model);
    // Ends the provider's running sign-in or generation (the one control that works while busy).
    void cancel();

    // ---- The steps the actions and parts are made of (inside `run`) ----
    // Checks a reply against the request of now and shows it as the result.
    void parseReply(const QString& reply);
    QFuture<void> openUrl(const QString& address);
    // The page saves the project; a page without the hook fails the step.
    QFuture<void> persistProject();
    // The status line says `text`.
    void say(const QString& text);
    // The connection's list of models is shown: the choice stays when it is listed, else the first.
    void chooseListedModel(const QStringList& listed);
    void setAccountsShown();
    const Services& services() const { return services_; }
    ChatGptPanelPrompts& prompts() { return prompts_; }
    void connectionChanged();
    void geminiConnectionChanged();

signals:
    // Something shown changed.
    void changed();

private:
    AsyncTask<void> settingsChanged(QString coverage, std::optional<qint64> maximum);
    AsyncTask<void> runTask(std::function<QFuture<void>()> action);
    AsyncTask<void> acceptTask();
    AsyncTask<void> openUrlTask(QString address);
    void resetForProject();

    const AiCardsProject* project_;
    AiGenerationPanel::PageHooks hooks_;
    Services services_;
    ChatGptPanelPrompts& prompts_;
    AiWebAddresses addresses_;
    bool startedGemini_;
    QMetaObject::Connection subscription_;

    bool busy_ = false;
    bool showAccounts_ = false;
    QString message_;
    std::optional<QString> error_;
    std::optional<QString> selectedModel_;
    std::optional<ChatGptCardResult> result_;
    std::optional<QString> resultRequestId_;

    AiManualTransfer manual_{*this};
    ChatGptAccounts accounts_{*this};
    GoogleSignIn google_{*this};
    ConnectedGeneration generation_{*this};
};
