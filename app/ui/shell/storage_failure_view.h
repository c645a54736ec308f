#pragma once

#include <QWidget>

class QPushButton;

// The plain page shown when the application's storage cannot be set up: "Lokalna pohrana nije
// dostupna." over a "Pokušaj ponovno" button, which stays enabled while a retry runs.
class StorageFailureView : public QWidget {
    Q_OBJECT
public:
    explicit StorageFailureView(QWidget* parent = nullptr);

    QPushButton* retryButton() const { return retry_; }

signals:
    void retryRequested();

private:
    QPushButton* retry_;
};
