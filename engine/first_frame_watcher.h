#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Calls `ready` once, from the event loop, after `view` has finished its first paint (on screen
// or into an off-screen frame). Owned by the view.
class FirstFrameWatcher : public QObject {
    Q_OBJECT
public:
    static void watch(QWidget* view, std::function<void()> ready);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstFrameWatcher(QWidget* view, std::function<void()> ready);
    std::function<void()> ready_;
    bool fired_ = false;
};
