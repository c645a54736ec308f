#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Enter in a dialog runs its main action, as in a desktop dialog: a Return or Enter that no
// control of the dialog took for itself (a one-line field, a drop-down, a check box) presses the
// dialog's default button when it is enabled and shown. A focused button and a multi-line field
// still take Enter for themselves.
class DialogDefaultButton : public QObject {
    Q_OBJECT
public:
    // Makes `button` the default of `dialog` (the overlay or window the dialog's keys reach last);
    // a later call for the same dialog replaces it.
    static void set(QWidget* dialog, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogDefaultButton(QWidget* dialog);

    QPointer<QAbstractButton> button_;
};
