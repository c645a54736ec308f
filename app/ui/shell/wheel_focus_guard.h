#pragma once

#include <QObject>

class QApplication;

// A drop-down list, spin box or slider inside a scrolling page takes the wheel only while it has
// the focus; otherwise the wheel scrolls the page. Without this, a page scrolled with the wheel lets
// such a control pass under the pointer, and the next turns change its value (a deck filed in
// another area) where the user only meant to scroll. Every such control takes the focus from a click
// or Tab, never from the wheel itself.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls do nothing.
    static void install(QApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelFocusGuard(QObject* parent) : QObject(parent) {}
};
