#pragma once

#include "data/store/library_repository.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>

// The study page without its widgets: chooses the session on opening, takes every step through one
// save path (saved before it is shown), and asks its view for the motion between steps.
class StudyController : public QObject {
    Q_OBJECT
public:
    enum class Motion { exit, completion };

    StudyController(LibraryRepository& repository, SkribDocument document, std::optional<StudySession> initialSession,
                    bool restartCompleted, QObject* parent = nullptr);

    // Seams to the view and to card audio. `runMotion` plays the motion and calls `done` however it
    // ends (completed, stopped or the view gone); without it steps are shown at once.
    void setMotionRunner(std::function<void(Motion, std::function<void()> done)> runMotion);
    void setReducedMotion(std::function<bool()> reduced);
    // Stops the card clip that plays now, if any; never fails.
    void setAudioStopper(std::function<QFuture<void>()> stop);

    // Saves the opening state when it is not what is stored; call once the view is up.
    void open();

    const SkribDocument& document() const { return document_; }
    const StudySession& session() const { return session_; }
    bool saving() const { return saving_; }
    bool celebrating() const { return celebrating_; }
    // +1 while a known card leaves, -1 while an unknown one leaves, 0 otherwise.
    int exitDirection() const { return exitDirection_; }
    bool finished() const { return session_.remaining().isEmpty(); }
    // The card on screen; none in the completion state.
    const SkribCard* currentCard() const;
    // "7 / 12 naučeno • 5 preostalo"
    QString progressText() const;
    double progressValue() const;
    void reveal();
    void answer(bool known);
    void resetProgress();
    // After the user confirmed: a new session without history.
    void clearAllProgress();

signals:
    void changed();
    // A new card block is due: a new card or a new run.
    void cardEntered();
    void failed(std::exception_ptr error);
    void progressCleared();
    void scrollToTop();

private:
    enum class After { nothing, reset, clear };
    void persist(StudySession next, std::optional<bool> exitKnown, After after = After::nothing);
    void apply(const StudySession& next, std::optional<bool> exitKnown, After after);
    bool reduced() const { return reduced_ && reduced_(); }
    void stopAudio(std::function<void()> then);

    LibraryRepository& repository_;
    SkribDocument document_;
    StudySession session_;
    bool openingSaveDue_ = false;
    bool saving_ = false;
    bool celebrating_ = false;
    int exitDirection_ = 0;
    std::function<void(Motion, std::function<void()>)> runMotion_;
    std::function<bool()> reduced_;
    std::function<QFuture<void>()> stopAudio_;
};
