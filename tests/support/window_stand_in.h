#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Stands in for the host's main window in tests of its services: every posted message goes to
// `handler`. One definition for every host suite, so two fixtures never disagree on its layout.
class WindowStandIn : public QObject {
public:
    std::function<bool(QEvent*)> handler;

protected:
    bool event(QEvent* event) override { return (handler && handler(event)) || QObject::event(event); }
};
