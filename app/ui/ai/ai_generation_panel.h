#pragma once

#include "domain/ai_cards_project.h"
#include "domain/chat_gpt_card_result.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The card on the AI page that turns the sources into drafts (manual transfer, or a signed-in
// ChatGPT or Google account). The page makes one per provider key and keeps it while the key
// stays the same; it tells the panel when the project object is replaced and when the page's own
// busy flag changes.
class AiGenerationPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel calls on the page.
    struct PageHooks {
        std::function<QFuture<void>()> persist;                         // saves the project
        std::function<QFuture<bool>(const ChatGptCardResult&)> accept;  // takes a checked result
        std::function<void(bool)> busy;                                 // a panel action starts or ends
        // Sets the coverage and the card count (none: not chosen) of the project, as a change of it.
        std::function<void(const QString& coverage, std::optional<qint64> maximum)> settings;
    };

    using QWidget::QWidget;

    // The project the panel reads; the page owns it and changes it (the settings through `settings`).
    virtual void setProject(const AiCardsProject* project) = 0;
    // The page's mode or its busy flag changed.
    virtual void refresh(bool pageBusy) = 0;

    // "gemini-panel" in the Gemini modes, "chatgpt-panel" otherwise.
    static QString keyFor(const AiCardsProject& project) {
        return project.usesGemini() ? QStringLiteral("gemini-panel") : QStringLiteral("chatgpt-panel");
    }
};

// Makes the panel for a provider key.
using AiGenerationPanelFactory = std::function<AiGenerationPanel*(const QString& key, const AiCardsProject* project,
                                                                  AiGenerationPanel::PageHooks hooks, QWidget* parent)>;
