#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// The keyboard focus mark shows only when the user moves by keyboard: a control that takes the focus
// from a click or a tap shows none. A widget with the focus carries the property "focusVisible"
// (true or false), which the style sheet's focus rules ask for and custom-painted controls read
// through shows(). Plain scroll areas take no focus at all, so Tab never stops where nothing shows.
class FocusVisibility : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls do nothing.
    static void install(QApplication& app);
    // Whether `widget` has the focus and its mark should show.
    static bool shows(const QWidget* widget);
    // Whether `widget` carries the mark, focused now or the last focus of an inactive window.
    static bool isMarked(const QWidget* widget);
    // Moves the focus to `widget` with the mark shown or not, whatever was used last: for a focus
    // that goes back to where it was.
    static void giveFocus(QWidget* widget, bool marked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusVisibility(QObject* parent) : QObject(parent) {}
    static void mark(QWidget* widget, bool visible);

    bool keyboardLast_ = false;
};

// While a part of a screen is disabled for a long operation, the keyboard focus waits on the part
// itself: a disabled focus widget would hand it to the next enabled control, often far away at the
// top of the page, and a dialog opened meanwhile would give it back there. When the part is
// enabled again, the focus goes back to the control it was on.
class FocusParking {
public:
    // Before the controls of `holder` are disabled.
    void park(QWidget* holder);
    // After they are enabled again.
    void release(QWidget* holder);
    // The focus waiting here goes to `widget` on release, as the parked control is gone with the
    // step (a section it stood in is hidden); false when no focus waits.
    bool redirect(QWidget* widget);

private:
    QPointer<QWidget> parked_;
};
