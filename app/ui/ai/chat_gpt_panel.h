#pragma once

#include "ui/ai/ai_generation_panel.h"
#include "ui/ai/chat_gpt_panel_controller.h"

#include <QList>
#include <QStringList>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The generation panel on the AI page: coverage and maximum, the manual transfer or the connected
// account's controls, the busy and error lines and the checked result. Thin over
// ChatGptPanelController, which keeps the state for the panel's provider; it answers the
// controller's question with its paste dialog.
class ChatGptPanel : public AiGenerationPanel, private ChatGptPanelPrompts {
    Q_OBJECT
public:
    using Services = ChatGptPanelController::Services;

    ChatGptPanel(const AiCardsProject* project, PageHooks hooks, Services services, QWidget* parent = nullptr);
    ~ChatGptPanel() override;

    // The page's factory for these panels.
    static AiGenerationPanelFactory factory(Services services);

    void setProject(const AiCardsProject* project) override;
    void refresh(bool pageBusy) override;

    ChatGptPanelController& controller() const { return *controller_; }

private:
    QFuture<std::optional<QString>> askReply(const QString& title) override;

    void build();
    void present();
    void showResult();
    void fillCombo(QComboBox* combo, const QList<std::pair<QString, QString>>& entries, const QString& current);

    std::unique_ptr<ChatGptPanelController> controller_;
    bool pageBusy_ = false;

    QLabel* title_;
    QLabel* note_;
    QComboBox* coverage_;
    QComboBox* maximum_;
    QWidget* manual_;
    QPushButton* copy_;
    QPushButton* openProvider_;
    QPushButton* savePrompt_;
    QPushButton* paste_;
    QPushButton* load_;
    QLabel* manualNote_;
    QWidget* connected_;
    QLabel* notReady_;
    QLabel* email_;
    QPushButton* showAccounts_;
    QWidget* accountBox_;
    QComboBox* account_;
    QPushButton* continueChatGpt_;
    QPushButton* continueGoogle_;
    QPushButton* addAccount_;
    QPushButton* check_;
    QPushButton* signOut_;
    QPushButton* usage_;
    QWidget* modelBox_;
    QComboBox* model_;
    QLabel* connectedNote_;
    QPushButton* generate_;
    QWidget* busyBox_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QLabel* error_;
    QLabel* message_;
    QWidget* result_;
    QToolButton* rejectedToggle_;
    QWidget* rejectedList_;
    QVBoxLayout* rejectedRows_;
    QLabel* heading_;
    QVBoxLayout* questionRows_;
    QLabel* more_;
    QPushButton* accept_;
    QStringList shownRejected_;
    QStringList shownQuestions_;
};
