#pragma once

#include <QFuture>
#include <QString>

#include <exception>

// What the study controller needs from its screen: the motion between two steps, the clip that
// plays, the question before all progress goes, and the words it shows. The page answers with its
// animations and dialogs; a test answers in the user's place.
class StudyPrompts {
public:
    enum class Motion { exit, completion };

    virtual ~StudyPrompts() = default;

    // Plays the motion; the future ends however it ends (completed, stopped, or the page gone).
    virtual QFuture<void> runMotion(Motion motion) = 0;
    // The platform asks to disable animations, or assistive technology navigates.
    virtual bool reducedMotion() const = 0;
    // Stops the card clip that plays now, if any; never fails.
    virtual QFuture<void> stopAudio() = 0;
    // Gives false when the dialog was cancelled or went away.
    virtual QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) = 0;
    virtual void showError(const std::exception_ptr& error) = 0;
    virtual void showMessage(const QString& message) = 0;
};
