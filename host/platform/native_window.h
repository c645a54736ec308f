#pragma once

#include "platform/handoff_server.h"

#include <QPointer>
#include <QWidget>

// The host's top-level window: made hidden, shown on request, filled by one content
// widget, and reachable by later starts through its hand-off socket once it is marked ready.
// Every event passes the virtual processMessage, so a subclass offers it to its services
// first and leaves the rest to this base.
class NativeWindow : public QWidget {
public:
    NativeWindow();
    ~NativeWindow() override;

    // Origin (of the frame) and size (of the client area) in logical pixels (Qt scales them by the
    // screen's factor), kept where the whole frame fits the screen's available area, else moved and
    // shrunk onto it. The window stays hidden; returns what the creation hook returns.
    bool createNativeWindow(const QString& title, QPoint origin, QSize size);
    // Runs the destroying hook once and hides the window.
    void destroyNativeWindow();
    void setContentWindow(QWidget* content);
    // The smallest client area wanted. Where the screen's available area cannot hold it with the
    // frame, the window's minimum is lowered to what it holds (the content scrolls below that).
    void setPreferredMinimumSize(QSize size);
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    void showNativeWindow();
    // Un-minimises and shows the window and asks the desktop to bring it to the front.
    void restoreAndForeground();

    // Where this window answers later starts; must be set before the window is marked ready.
    void setHandoffSocketPath(const QString& path) { handoffSocketPath_ = path; }
    // The ready marker: while it is set, the window listens on its hand-off socket (which
    // exists only then). Only the holder of the single-instance lock sets it.
    bool setIntegrationReady(bool ready);
    bool integrationReady() const { return handoff_.isListening(); }

    // Where a frame wanted at `frame` goes in `available`: unchanged where it fits, else moved onto
    // it and, where it is larger, shrunk to it, but never below `minimumFrame`.
    static QRect fitFrame(const QRect& frame, const QRect& available, QSize minimumFrame);

protected:
    virtual bool processMessage(QEvent* message);
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroying() {}

    bool event(QEvent* event) final;
    void closeEvent(QCloseEvent* event) override;

private:
    qint64 deliver(const HandoffServer::Message& message);
    // `wanted` is the whole frame; `margins` the frame around the client area, null while unknown.
    void fitIntoScreen(const QRect& wanted, const QMargins& margins);
    void fitShownFrame();
    void fitMinimum(const QRect& available, const QMargins& margins);
    void pollForFrame();

    HandoffServer handoff_;
    QString handoffSocketPath_;
    QPointer<QWidget> content_;
    bool quitWhenClosed_ = false;
    bool created_ = false;
    QSize preferredMinimum_;  // invalid while none is set
    // The desktop tells some frames only once the window is on screen: fitted again then.
    bool frameFitPending_ = false;
    int framePolls_ = 0;  // looks for the desktop's frame left after showing
};
