#pragma once

#include "data/async/async_task.h"
#include "data/store/library_repository.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "ui/study/study_prompts.h"

#include <QFuture>
#include <QObject>

#include <optional>
#include <utility>

// The study page without its widgets: chooses the session on opening, takes every step through one
// save path (saved before it is shown), and asks its screen for the motion between steps, for the
// clip to stop and before all progress goes.
class StudyController : public QObject {
    Q_OBJECT
public:
    using Motion = StudyPrompts::Motion;

    static inline const QString progressClearedText = QStringLiteral("Sav napredak ovog skupa je obrisan.");

    StudyController(LibraryRepository& repository, SkribDocument document, std::optional<StudySession> initialSession,
                    bool restartCompleted, StudyPrompts& prompts, QObject* parent = nullptr);

    // The session a page opens with: whether it must be saved first, and whether it is a new run,
    // whose revision is still to be hashed.
    struct Opening {
        StudySession session;
        bool saveDue = false;
        bool newRun = false;
    };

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
    // Asks first; then a new session without history.
    AsyncTask<void> clearAllProgress();

signals:
    void changed();
    // A new card block is due: a new card or a new run.
    void cardEntered();
    void scrollToTop();

private:
    StudyController(LibraryRepository& repository, StudyPrompts& prompts, QObject* parent, Opening opening,
                    SkribDocument&& document);

    enum class After { nothing, reset, clear };
    // Saves `next`, then shows it; a failed save keeps what is shown and is reported.
    void persist(StudySession next, std::optional<bool> exitKnown, After after = After::nothing);
    AsyncTask<void> saveAndShow(StudySession next, std::optional<bool> exitKnown, After after);
    // A new run of the deck keeping `history`, saved and shown as `persist` does once the deck's
    // revision is known.
    void startRun(QList<StudyRun> history, After after);
    AsyncTask<void> hashAndShow(QList<StudyRun> history, After after);
    void reportFailure(const QFuture<void>& step);
    void apply(const StudySession& next, std::optional<bool> exitKnown);

    LibraryRepository& repository_;
    StudyPrompts& prompts_;
    SkribDocument document_;
    StudySession session_;
    bool openingSaveDue_ = false;
    bool openingRun_ = false;
    bool saving_ = false;
    bool celebrating_ = false;
    int exitDirection_ = 0;
};
