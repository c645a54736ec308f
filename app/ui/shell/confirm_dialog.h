#pragma once

#include "ui/shell/modal_overlay.h"

#include <QFuture>

class FlowLayout;
class QLabel;
class QPushButton;

// What the action of a question does to what the learner has: the Enter key follows it.
enum class ConfirmAction {
    Destroys,  // deletes or replaces something: the focus starts on "Odustani", so Enter never confirms by accident
    Adds,      // loses nothing: the focus starts on the action, so Enter does what was asked for
};

// The yes/no question over the current page: "Odustani" and an action button. Anything but the
// action button answers no.
class ConfirmDialog : public ModalOverlay {
    Q_OBJECT
public:
    ConfirmDialog(QWidget* context, const QString& title, const QString& message,
                  const QString& action = QStringLiteral("Obriši"), ConfirmAction kind = ConfirmAction::Destroys);

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* actionButton() const { return action_; }
    // Another outlined button between "Odustani" and the action; what it does is the caller's.
    QPushButton* addButton(const QString& text);
    QString title() const;
    QString message() const;

private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* action_;
    FlowLayout* buttons_;
};

// Asks and gives the answer once the dialog has closed; false when context has no window or the
// window goes away first.
QFuture<bool> confirm(QWidget* context, const QString& title, const QString& message,
                      const QString& action = QStringLiteral("Obriši"), ConfirmAction kind = ConfirmAction::Destroys);
