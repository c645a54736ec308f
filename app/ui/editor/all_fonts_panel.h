#pragma once

#include <QFrame>

class EditorController;
class QLabel;
class QPushButton;
class QSlider;

// "Veličina slova za sve kartice": one row for the questions and one for the answers, each with
// the size all its sides share (or "različite veličine") and a slider that sets it on every card.
class AllFontsPanel : public QFrame {
    Q_OBJECT
public:
    explicit AllFontsPanel(EditorController& controller, QWidget* parent = nullptr);

    void refresh();
    void setBusy(bool busy);

    QLabel* rowLabel(bool answer) const { return answer ? answerLabel_ : questionLabel_; }
    QSlider* slider(bool answer) const { return answer ? answerSlider_ : questionSlider_; }
    QPushButton* resetButton() const { return reset_; }

private:
    EditorController& controller_;
    bool refreshing_ = false;
    QLabel* questionLabel_;
    QSlider* questionSlider_;
    QLabel* answerLabel_;
    QSlider* answerSlider_;
    QPushButton* reset_;
};
