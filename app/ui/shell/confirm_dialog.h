#pragma once

#include "ui/shell/modal_overlay.h"

#include <QFuture>

class FlowLayout;
class QLabel;
class QPushButton;

// The yes/no question over the current page: "Odustani" and an action button. Anything but the
// action button answers no; focus starts on "Odustani", so Enter never confirms by accident.
class ConfirmDialog : public ModalOverlay {
    Q_OBJECT
public:
    ConfirmDialog(QWidget* context, const QString& title, const QString& message,
                  const QString& action = QStringLiteral("Obriši"));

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
                                      const QString& action = QStringLiteral("Obriši"));
