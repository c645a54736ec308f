#pragma once


#include <QWidget>

class EmptyPanel;
class QPushButton;

// A full page that the application does not have yet: a bar with a back button and a titled panel
// saying the page comes later. The back action (the button, Escape, Alt+Left, the mouse's back
// button) closes it on its page stack.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& message, QWidget* parent = nullptr);

    QString title() const;
    QPushButton* backButton() const { return back_; }
    void requestBack();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    EmptyPanel* panel_;
    QPushButton* back_;
};

// The panel of a destination or page that comes later, with an optional button.
EmptyPanel* comingLaterPanel(const QString& message, QPushButton* action = nullptr,
                                             QWidget* parent = nullptr);
