#pragma once

#include "ui/ai/ai_generation_panel.h"

class QLabel;

// The panel as long as no way of generating is installed: the mode's title and note, nothing to
// press. The manual transfer and the connected accounts replace it through the panel factory.
class AiPendingPanel : public AiGenerationPanel {
    Q_OBJECT
public:
    AiPendingPanel(AiCardsProject* project, QWidget* parent = nullptr);

    void setProject(AiCardsProject* project) override;
    void refresh(bool pageBusy) override;

    static QString titleFor(const QString& mode);
    static QString noteFor(const QString& mode);

private:
    AiCardsProject* project_;
    QLabel* title_;
    QLabel* note_;
};
