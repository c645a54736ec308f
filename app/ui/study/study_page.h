#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "ui/study/study_prompts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AnimationClock;
class AnswerSwitcher;
class BusySpinner;
class LibraryRepository;
class NeuronCelebration;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class StudyCompletion;
class StudyCompletionActions;
class StudyController;
class VerdictButtons;

// A full page that takes one deck question by question over StudyController: the question with its
// answer opened on request, the verdicts, and the completion view once a run is done. Every step is
// saved before it is shown; then the old card leaves and the new one rises in. The card block is
// built once per step and only moved while it travels. Leaving is refused while a save runs.
class StudyPage : public QWidget, private StudyPrompts {
    Q_OBJECT
public:
    // repository is not owned and outlives the page.
    StudyPage(LibraryRepository& repository, SkribDocument document, std::optional<StudySession> initialSession,
              bool restartCompleted, QWidget* parent = nullptr);
    ~StudyPage() override;

    StudyController& controller() const { return *controller_; }
    AnimationClock* movement() const { return movement_; }
    AnimationClock* completionFade() const { return completionFade_; }
    NeuronCelebration* celebration() const { return celebration_; }
    // The platform asks to disable animations or assistive technology navigates.
    bool reducedMotion() const override;

    // The back arrow, Escape, Alt+Left and the mouse's back button: closes the page unless a save runs.
    void requestBack();

    // The card block on screen (in the question state) and the wrapper that moves it.
    QWidget* cardBlock() const { return block_; }
    QWidget* cardMotion() const { return motion_; }
    StudyCompletion* completion() const { return completion_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class CardItem;

    void buildBar(QWidget* scaffold);
    QWidget* buildQuestionList();
    void refresh();
    void showState();
    void rebuildCardBlock();
    void showAnswer(bool animate);
    void applyMotion();
    void enterQuestion();
    void setMovementAtEnd();
    void followSettings();
    QFuture<void> runMotion(Motion motion) override;
    QFuture<void> stopAudio() override;
    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override;
    void showError(const std::exception_ptr& error) override;
    void showMessage(const QString& message) override;
    void clearAllProgress();
    void resetProgress();
    void placeFocus();
    void keepAnswerInView();
    void queueRevealFit();
    void fitReveal();
    void keepRevealInView();

    std::unique_ptr<StudyController> controller_;
    AnimationClock* movement_;
    AnimationClock* completionFade_;
    bool motionStarted_ = false;
    bool shownFinished_ = false;
    bool shownRevealed_ = false;
    QString shownBlockKey_;
    // Where the keyboard goes once the step the user took is on screen: the verdict after a reveal,
    // the next card's reveal after a verdict. A page opens with it on the reveal, so that the first
    // Space or Enter shows the answer rather than pressing the back arrow.
    enum class FocusTarget { none, verdict, reveal };
    FocusTarget focusTarget_ = FocusTarget::reveal;
    // After a reveal the list follows the unfolding answer so that its verdicts come into view, until
    // the user scrolls or the card changes.
    bool followAnswer_ = false;
    bool answerScrollQueued_ = false;
    // Before a reveal the list keeps "Prikaži odgovor" in view where the question's picture alone
    // cannot make room, until the user scrolls; a new card or a new size of the list takes it up again.
    bool holdReveal_ = true;
    int revealScroll_ = 0;

    NeuronCelebration* celebration_ = nullptr;
    QWidget* scaffold_ = nullptr;
    QWidget* bar_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* clearAll_ = nullptr;

    QScrollArea* list_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* reset_ = nullptr;
    QWidget* motion_ = nullptr;
    CardItem* motionItem_ = nullptr;
    QWidget* block_ = nullptr;
    QPushButton* reveal_ = nullptr;
    // The question's picture, kept low enough that the revealing button stays on screen.
    QPointer<QWidget> questionPicture_;
    bool revealFitQueued_ = false;
    AnswerSwitcher* answer_ = nullptr;
    QPointer<VerdictButtons> verdicts_;
    BusySpinner* spinner_ = nullptr;

    QWidget* completionBody_ = nullptr;
    StudyCompletion* completion_ = nullptr;
    StudyCompletionActions* actions_ = nullptr;
};
