#pragma once

#include <QPointer>
#include <QWidget>

// A modal layer over a whole window: a dimmed backdrop with one panel on it. A click on the backdrop,
// Escape and the back action dismiss it; keyboard focus and shortcuts stay inside it while it is open.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay covers context's window.
    explicit ModalOverlay(QWidget* context);
    ~ModalOverlay() override;

    // Shows the overlay on top of the window and moves focus into it.
    void open();
    // Closes with a result (once); the overlay deletes itself afterwards.
    void done(bool result);
    bool isOpen() const { return open_; }
    // Gives focus back to the overlay's first control (after something beneath took it).
    void takeFocus();

    QWidget* panel() const { return panel_; }

    // The open overlay on top, if any.
    static ModalOverlay* topmost();

signals:
    void finished(bool result);

protected:
    // False while the dialog must stay open: the backdrop, Escape and the back action do nothing.
    virtual bool canDismiss() const { return true; }
    void setPanel(QWidget* panel);
    void setInitialFocus(QWidget* widget) { initialFocus_ = widget; }
    // The panel's place for the overlay's size; centred by default.
    virtual QRect panelGeometry() const;
    void layoutPanel();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panel_ = nullptr;
    QPointer<QWidget> initialFocus_;
    QPointer<QWidget> previousFocus_;
    bool open_ = false;
    bool closed_ = false;
    bool pressOnBackdrop_ = false;
};
