#pragma once

#include <QFrame>
#include <QIcon>

class QLabel;
class QPushButton;

// The empty-state card: an icon in the primary colour, a title, a message and an optional button.
class EmptyPanel : public QFrame {
    Q_OBJECT
public:
    // action, when given, is taken over by the panel.
    EmptyPanel(const QIcon& icon, const QString& title, const QString& message, QPushButton* action = nullptr,
               QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    QPushButton* action() const { return action_; }

private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* action_;
};
