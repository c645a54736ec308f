#pragma once

#include <QPointer>
#include <QStringList>

class QWidget;

// Where the keyboard focus was inside an area that is hidden for a while (a busy spinner in its
// place) or built anew (a list made again after a reload), so that it can go back there: to the same
// control while it lives and shows, else to the control built in its place, found by the object
// names on the way down from the area, else, when that one is gone too (its deck deleted), to the
// control of that name that took its place in the list. It goes back with the focus mark it had.
class FocusReturn {
public:
    // Takes note of the focus when it is inside `area` (on a control of it, not the area itself);
    // otherwise forgets any earlier note.
    void remember(QWidget* area);
    bool isPending() const { return pending_; }
    void forget();
    // Gives the focus back inside `area` and forgets the note; false when no control was found.
    bool restore(QWidget* area);
    // The mark the noted control had.
    bool wasMarked() const { return marked_; }

private:
    QPointer<QWidget> widget_;
    QStringList names_;    // object names from below the area down to the control, empty ones left out
    bool named_ = false;   // the control has an object name of its own
    qsizetype index_ = 0;  // its place among the controls of the area with that name
    bool marked_ = false;
    bool pending_ = false;
};
