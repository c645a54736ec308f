#pragma once

#include "ui/shell/modal_overlay.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame of the media dialogs over the window: a title, a scrolling body of a fixed width and
// a row of actions. A click beside the panel does not close it; while `blocking` is set, neither
// Escape nor the back action does.
class MediaDialog : public ModalOverlay {
    Q_OBJECT
public:
    MediaDialog(QWidget* context, const QString& title, int bodyWidth);

    QString title() const;

protected:
    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* actions() const { return actions_; }
    void setBlocking(bool blocking);
    bool blocking() const { return blocking_; }

    QRect panelGeometry() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Fits the panel to the body after its content changed.
    void relayout();

private:
    QLabel* title_;
    QScrollArea* scroll_;
    QVBoxLayout* body_;
    QHBoxLayout* actions_;
    int bodyWidth_;
    bool blocking_ = false;
};
